// The JSON reader: RFC 8259 text into Values, with \u escapes (and their
// surrogate pairs) written back as UTF-8.
#include "json.h"

#include <cstdlib>

namespace facts {

// Turns JSON text into a tree of Values that the caller owns, and gives the lookups and edits used
// on that tree afterwards. parseJson makes a Reader for one call; document() calls value(), which
// picks a reading method by the first character, and object() and array() call value() again for
// what they hold. The reading methods share one position, at_, which only moves forward. A syntax
// error throws JsonError through fail(), so no partial tree is returned.
Value Value::ofString(std::string s)
{
    Value v;
    v.kind = Kind::string;
    v.text = std::move(s);
    return v;
}

Value Value::ofNumber(std::string written)
{
    Value v;
    v.kind = Kind::number;
    v.text = std::move(written);
    return v;
}

Value Value::ofBool(bool b)
{
    Value v;
    v.kind = Kind::boolean;
    v.flag = b;
    return v;
}

Value Value::ofArray(std::vector<Value> items)
{
    Value v;
    v.kind = Kind::array;
    v.items = std::move(items);
    return v;
}

Value Value::object()
{
    Value v;
    v.kind = Kind::object;
    return v;
}

// Compares names byte for byte in stored order, so the cost grows with the number of members. A
// Value without members, such as a string or a list, gives nullptr.
const Value *Value::find(const std::string &name) const
{
    for (const auto &[key, value] : members)
        if (key == name)
            return &value;
    return nullptr;
}

Value *Value::find(const std::string &name)
{
    for (auto &[key, value] : members)
        if (key == name)
            return &value;
    return nullptr;
}

// Replacing keeps the member's place, while a new name goes to the end. Adding can move the other
// members in memory, so pointers from find() may dangle after it. kind is left as it is.
Value &Value::set(const std::string &name, Value v)
{
    if (Value *old = find(name))
        return *old = std::move(v);
    members.emplace_back(name, std::move(v));
    return members.back().second;
}

// Converts the kept text on each call. Text that does not start with a number gives 0, so kind has
// to be checked first.
double Value::number() const
{
    return std::strtod(text.c_str(), nullptr);
}

namespace {

class Reader {
public:
    // Keeps references, not copies, so both strings must outlive the Reader.
    Reader(const std::string &text, const std::string &file) : s_(text), file_(file) {}

    Value document()
    {
        Value v = value();
        // Blanks are skipped before the end check, so a final newline is accepted while "1 2"
        // fails at the 2.
        space();
        if (at_ < s_.size())
            fail("text after the value");
        return v;
    }

private:
    const std::string &s_;
    const std::string &file_;
    size_t at_ = 0;

    // Counts lines and columns again from the start of the text, so nothing has to be tracked
    // while reading. Both begin at 1 and columns count bytes: for a brace, a newline and a 5, with
    // at_ on the 5, the place is 2:1.
    [[noreturn]] void fail(const std::string &what) const
    {
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at_ && i < s_.size(); ++i) {
            if (s_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw JsonError(file_ + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what);
    }

    void space()
    {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }

    // Skips blanks even when c does not follow, so after false at_ is on the next real character
    // or at the end.
    bool take(char c)
    {
        space();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!take(c))
            fail(std::string("expected '") + c + "'");
    }

    // Skips no blanks and moves at_ only on a match. compare() cuts its range at the end of the
    // text, so a remainder such as "tru" simply differs. What follows is not looked at: "truex"
    // matches, and the x fails in whatever reads next.
    bool word(const char *w)
    {
        const std::string ws(w);
        if (s_.compare(at_, ws.size(), ws) != 0)
            return false;
        at_ += ws.size();
        return true;
    }

    Value value()
    {
        space();
        if (at_ >= s_.size())
            fail("a value was expected, the text ended");
        const char c = s_[at_];
        if (c == '{')
            return object();
        if (c == '[')
            return array();
        if (c == '"')
            return Value::ofString(string());
        if (c == '-' || (c >= '0' && c <= '9'))
            return number();
        if (word("true"))
            return Value::ofBool(true);
        if (word("false"))
            return Value::ofBool(false);
        if (word("null"))
            return Value{};
        fail(std::string("unexpected '") + c + "'");
    }

    Value object()
    {
        expect('{');
        Value v = Value::object();
        // The empty object is settled here because the loop demands a member. A comma before the
        // closing brace therefore fails as a missing name.
        if (take('}'))
            return v;
        do {
            space();
            if (at_ >= s_.size() || s_[at_] != '"')
                fail("a member name in quotes was expected");
            std::string name = string();
            // Tested before the value is read, so the error points just behind the repeated name.
            if (v.find(name))
                fail("member \"" + name + "\" given twice");
            expect(':');
            v.members.emplace_back(std::move(name), value());
        } while (take(','));
        expect('}');
        return v;
    }

    Value array()
    {
        expect('[');
        Value v = Value::ofArray();
        if (take(']'))
            return v;
        do
            v.items.push_back(value());
        while (take(','));
        expect(']');
        return v;
    }

    // Checks the grammar but keeps the characters, so 1.50 stays 1.50. value() has already seen a
    // minus or a digit at at_, which is why the first s_[at_] needs no length check.
    Value number()
    {
        const size_t start = at_;
        auto digits = [&] {
            const size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9')
                ++at_;
            if (at_ == from)
                fail("a digit was expected");
        };
        if (s_[at_] == '-')
            ++at_;
        // A leading zero stands alone: in 012 the number ends after the 0, and the 1 fails in
        // whatever reads next.
        if (at_ < s_.size() && s_[at_] == '0')
            ++at_;
        else
            digits();
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            digits();
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-'))
                ++at_;
            digits();
        }
        return Value::ofNumber(s_.substr(start, at_ - start));
    }

    // Reads the high digit first and leaves at_ behind the fourth: 00e9 gives 0xE9. The length is
    // checked once, before the loop indexes.
    unsigned hex4()
    {
        if (at_ + 4 > s_.size())
            fail("\\u needs four hex digits");
        unsigned u = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[at_++];
            u <<= 4;
            if (c >= '0' && c <= '9')
                u |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                u |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                u |= unsigned(c - 'A' + 10);
            else
                fail("\\u needs four hex digits");
        }
        return u;
    }

    // The size of cp decides the number of bytes, and each trailing byte carries six bits: 0xE9
    // becomes C3 A9. cp must not be half of a surrogate pair; string() joins or refuses those
    // first.
    static void utf8(std::string &out, unsigned cp)
    {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    std::string string()
    {
        ++at_;  // the opening quote
        std::string out;
        while (true) {
            if (at_ >= s_.size())
                fail("the string does not end");
            const char c = s_[at_++];
            if (c == '"')
                return out;
            // Where char is signed, UTF-8 bytes from 0x80 up are negative, and without the cast
            // they would count as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("a control character in a string (write it as an escape)");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size())
                fail("the string does not end");
            switch (const char e = s_[at_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00) {
                    if (!word("\\u"))
                        fail("a high surrogate without its low one");
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low >= 0xE000)
                        fail("a high surrogate without its low one");
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    fail("a low surrogate alone");
                }
                utf8(out, cp);
                break;
            }
            default: fail(std::string("unknown escape \\") + e);
            }
        }
    }
};

}  // namespace

Value parseJson(const std::string &text, const std::string &file)
{
    return Reader(text, file).document();
}

}  // namespace facts
