// A private Xvfb for one test: its own display number, no TCP, 24-bit colour.
#pragma once

#include "child_process.h"

#include <memory>
#include <string>

namespace wintest {

class PrivateXServer {
public:
    // Starts Xvfb and waits until it accepts connections (throws if it
    // does not within ten seconds).
    explicit PrivateXServer(int width = 1280, int height = 1024);
    const std::string &displayName() const { return display_; }  // ":N"
    int width() const { return width_; }
    int height() const { return height_; }
    std::string log() const { return server_->standardError(); }

private:
    int width_, height_;
    std::string display_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace wintest
