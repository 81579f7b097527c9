// A small JSON reader for the facts tables: values keep their order and each
// number keeps the text it was written as, so a made literal is the table's.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace facts {

struct Value {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool flag = false;
    std::string text;  // a string's bytes (UTF-8), or a number as written
    std::vector<Value> items;
    std::vector<std::pair<std::string, Value>> members;  // in the table's order

    static Value ofString(std::string s);
    static Value ofNumber(std::string written);
    static Value ofBool(bool b);
    static Value ofArray(std::vector<Value> items = {});
    static Value object();

    bool isNull() const { return kind == Kind::null; }
    // The member NAME, or nullptr.
    const Value *find(const std::string &name) const;
    Value *find(const std::string &name);
    // Sets or replaces the member NAME.
    Value &set(const std::string &name, Value v);
    double number() const;
};

// What is wrong and where: "FILE:LINE:COLUMN: what".
struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads one JSON text; FILE names it in errors.
Value parseJson(const std::string &text, const std::string &file);

}  // namespace facts
