// How a value is written in each format of the made files.
#include "render.h"

#include <cctype>
#include <cstdio>

namespace facts {

namespace {

bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The code point of the UTF-8 sequence at s[i], and its length; a byte that
// starts no valid sequence stands for itself.
unsigned codePoint(const std::string &s, size_t i, size_t &length)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + n > s.size())
        n = 1;
    unsigned cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (b(i + k) & 0x3F);
    length = n;
    return cp;
}

std::string cppString(const std::string &s)
{
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F || c == '?') {
            // Octal takes at most three digits, so the next character cannot
            // join it (as it could a \x escape); '?' keeps trigraphs out.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string jsonString(const std::string &s)
{
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[7];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;  // UTF-8 as it is: JSON is Unicode text
        }
    }
    return out + "\"";
}

std::string shellWord(const std::string &s)
{
    std::string out = "'";
    for (const char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string cmakeString(const std::string &s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\' || c == '$')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

std::string html(const std::string &s)
{
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// roff text: a backslash is \e; a '.' or '\'' that begins a line would be a
// request, so \& goes before it; a '-' before a digit and after no letter or
// digit is a minus sign (\-), other hyphens stay hyphens; other than ASCII is \[uXXXX], which needs no
// input encoding.
std::string roff(const std::string &s, bool atLineStart)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if ((c == '.' || c == '\'') && atLineStart)
            out += "\\&";
        atLineStart = c == '\n';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])) &&
                   (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
            out += "\\-";
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            size_t n = 1;
            const unsigned cp = codePoint(s, i, n);
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\[u%04X]", cp);
            out += buf;
            i += n;
            continue;
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

// Tab-separated: a tab, a newline or a backslash in a field as \t, \n, \\.
std::string tsv(const std::string &s)
{
    std::string out;
    for (const char c : s) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

// A desktop entry's string: \\ \n \t \r, and \s for a leading space.
std::string desktop(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == ' ' && i == 0)
            out += "\\s";
        else
            out += c;
    }
    return out;
}

}  // namespace

Format formatOfTemplate(const std::string &path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (endsWith(name, ".in"))
        name.resize(name.size() - 3);
    const struct {
        const char *ext;
        Format format;
    } formats[] = {{".h", Format::cpp},       {".html", Format::html},   {".1", Format::roff},
                   {".sh", Format::sh},       {".cmake", Format::cmake}, {".desktop", Format::desktop},
                   {".json", Format::json},   {".tsv", Format::tsv}};
    for (const auto &f : formats)
        if (endsWith(name, f.ext))
            return f.format;
    return Format::text;
}

std::string escape(Format format, const std::string &value, bool atLineStart)
{
    switch (format) {
    case Format::text: return value;
    case Format::tsv: return tsv(value);
    case Format::html: return html(value);
    case Format::roff: return roff(value, atLineStart);
    case Format::cpp: return cppString(value);
    case Format::sh: return shellWord(value);
    case Format::cmake: return cmakeString(value);
    case Format::desktop: return desktop(value);
    case Format::json: return jsonString(value);
    }
    return value;
}

}  // namespace facts
