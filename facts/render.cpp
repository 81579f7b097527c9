// The template reader and writer: a template is parsed into text and tags
// once, then written against the context.
#include "render.h"

namespace facts {

namespace {

// Renders a template in two steps: Parser turns its text into a tree of Nodes, and Writer walks
// the tree and appends to one output string. Sections nest, so block() in the Parser and write()
// in the Writer both call themselves for a node's children. Writer finds names through a stack of
// contexts that sections push to and pop from, with the innermost last. render() joins the two and
// fills the stack before writing starts. Errors in a template or in a value it uses throw
// TemplateError with the file and line.
struct Node {
    enum class Kind { text, value, section, inverted };
    Kind kind = Kind::text;
    std::string text;    // the text, or the value's name
    std::string filter;  // after '|': char, float, double
    // The line where a tag opens, used by Writer for its errors; text nodes leave it at 0.
    size_t line = 0;
    std::vector<Node> children;
};

// An empty range counts as blank, so a tag right at the start or end of a line passes.
bool blank(const std::string &s, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (s[i] != ' ' && s[i] != '\t')
            return false;
    return true;
}

class Parser {
public:
    Parser(const std::string &text, const std::string &file) : s_(text), file_(file) {}

    // The empty name stands for the top level, where the end of the text is the proper end and a
    // named closing tag is an error.
    std::vector<Node> parse() { return block(""); }

private:
    const std::string &s_;
    const std::string &file_;
    size_t at_ = 0;

    // Counts from the start of the text on each call; the first line is 1.
    size_t lineAt(size_t pos) const
    {
        size_t line = 1;
        for (size_t i = 0; i < pos && i < s_.size(); ++i)
            line += s_[i] == '\n';
        return line;
    }

    [[noreturn]] void fail(size_t pos, const std::string &what) const
    {
        throw TemplateError(file_ + ":" + std::to_string(lineAt(pos)) + ": " + what);
    }

    // Nodes up to the {{/closing}} tag (or the end when closing is empty).
    std::vector<Node> block(const std::string &closing)
    {
        // at_ is shared by the nested calls: an inner block() reads through its own closing tag,
        // and the outer one goes on right behind it.
        std::vector<Node> nodes;
        while (true) {
            const size_t open = s_.find("{{", at_);
            if (open == std::string::npos) {
                if (!closing.empty())
                    fail(s_.size(), "{{#" + closing + "}} is not closed");
                text(nodes, s_.substr(at_));
                at_ = s_.size();
                return nodes;
            }
            const size_t close = s_.find("}}", open + 2);
            if (close == std::string::npos)
                fail(open, "{{ without }}");
            // For a tag with nothing between its braces this is a closing brace. It then counts as
            // a value tag with an empty name and fails below.
            const char sigil = s_[open + 2];
            std::string name = s_.substr(open + 2, close - open - 2);
            if (sigil == '#' || sigil == '^' || sigil == '/' || sigil == '!')
                name.erase(0, 1);
            size_t textEnd = open, next = close + 2;
            // A section or note tag alone on its line takes the line with it.
            if (sigil == '#' || sigil == '^' || sigil == '/' || sigil == '!') {
                // At open 0 there is nothing before the tag, and open - 1 would wrap around.
                const size_t newline = open == 0 ? std::string::npos : s_.rfind('\n', open - 1);
                const size_t from = newline == std::string::npos ? 0 : newline + 1;
                const size_t lineEnd = s_.find('\n', next);
                const size_t to = lineEnd == std::string::npos ? s_.size() : lineEnd;
                // from >= at_ keeps textEnd from falling before at_, which would make the length
                // taken below wrap around. For "a", a newline, two blanks and a section tag alone
                // on its line, from is 2: the text kept is "a" and its newline, and reading goes
                // on at the next line.
                if (from >= at_ && blank(s_, from, open) && blank(s_, next, to)) {
                    textEnd = from;
                    next = lineEnd == std::string::npos ? s_.size() : lineEnd + 1;
                }
            }
            text(nodes, s_.substr(at_, textEnd - at_));
            at_ = next;
            const size_t line = lineAt(open);
            // at_ is already behind the note, so it leaves no node and only its surrounding text
            // is kept.
            if (sigil == '!')
                continue;
            if (sigil == '/') {
                // Names are compared exactly, blanks included, so sections have to close in the
                // reverse of the order they opened.
                if (name != closing)
                    fail(open, closing.empty() ? "{{/" + name + "}} closes nothing"
                                               : "{{/" + name + "}} where {{/" + closing + "}} was expected");
                return nodes;
            }
            Node node;
            node.line = line;
            if (sigil == '#' || sigil == '^') {
                node.kind = sigil == '#' ? Node::Kind::section : Node::Kind::inverted;
                node.text = name;
                node.children = block(name);
            } else {
                node.kind = Node::Kind::value;
                // stepValue|float gives the name stepValue and the filter float. Only value tags
                // are split; in a section tag a bar stays part of the name.
                const size_t bar = name.find('|');
                node.text = name.substr(0, bar);
                if (bar != std::string::npos)
                    node.filter = name.substr(bar + 1);
            }
            if (node.text.empty())
                fail(open, "a tag without a name");
            nodes.push_back(std::move(node));
        }
    }

    // Drops empty text, as between two tags that touch.
    static void text(std::vector<Node> &nodes, std::string t)
    {
        if (t.empty())
            return;
        Node node;
        node.text = std::move(t);
        nodes.push_back(std::move(node));
    }
};

// A number as a C++ floating literal: 1 is 1.0, and float adds f.
std::string floating(const std::string &written, bool isFloat)
{
    std::string out = written;
    // 5 becomes 5.0, or 5.0f for float, since 5f is no C++ literal. 1e3 already counts as floating
    // and gets no .0.
    if (out.find_first_of(".eE") == std::string::npos)
        out += ".0";
    return isFloat ? out + "f" : out;
}

// Accepts one byte from 0x20 to 0x7E. The cast keeps bytes from 0x80 up from being negative where
// char is signed. A single quote or backslash gets a backslash before it; a double quote needs
// none here.
std::string charLiteral(const std::string &s, const std::string &where)
{
    if (s.size() != 1 || static_cast<unsigned char>(s[0]) < 0x20 || static_cast<unsigned char>(s[0]) >= 0x7F)
        throw TemplateError(where + ": \"" + s + "\" is not one printable ASCII character");
    if (s[0] == '\'' || s[0] == '\\')
        return std::string("'\\") + s[0] + "'";
    return "'" + s + "'";
}

// A name written as it is, as in a C++ or shell identifier.
std::string identifier(const std::string &s, const std::string &where)
{
    // An empty name or one that starts with a digit is refused before the characters are looked
    // at.
    bool ok = !s.empty() && !(s[0] >= '0' && s[0] <= '9');
    for (const char c : s)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (!ok)
        throw TemplateError(where + ": \"" + s + "\" is not a name of letters, digits and _");
    return s;
}

class Writer {
public:
    Writer(const std::string &file, Format format) : file_(file), format_(format) {}

    void write(const std::vector<Node> &nodes)
    {
        for (const Node &n : nodes)
            write(n);
    }

    std::string out;
    // Borrowed pointers, innermost context last. It must hold at least one before write() is
    // called, because the name "." reads stack.back() directly.
    std::vector<const Value *> stack;

private:
    const std::string &file_;
    Format format_;
    // Where the innermost list is: its position and length, for @first, @last.
    std::vector<std::pair<size_t, size_t>> lists_;

    std::string where(const Node &n) const { return file_ + ":" + std::to_string(n.line); }

    // The value NAME (a.b.c), looked up from the innermost context outwards;
    // "." is the innermost itself. Null when there is none.
    const Value *lookUp(const std::string &name) const
    {
        if (name == ".")
            return stack.back();
        const size_t dot = name.find('.');
        const std::string head = name.substr(0, dot);
        // The innermost object that has the first part of the name decides. If a program has
        // window but no window.width, the result is null even when an outer context has that path;
        // contexts that are not objects are passed over.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if ((*it)->kind != Value::Kind::object)
                continue;
            const Value *v = (*it)->find(head);
            if (!v)
                continue;
            size_t from = dot;
            // Takes one part per turn; from is the dot before the part, and npos ends the walk. A
            // step into something other than an object gives null.
            while (v && from != std::string::npos) {
                const size_t nextDot = name.find('.', from + 1);
                v = v->kind == Value::Kind::object ? v->find(name.substr(from + 1, nextDot - from - 1)) : nullptr;
                from = nextDot;
            }
            return v;
        }
        return nullptr;
    }

    // @first and @last of the innermost list, else the value's truth.
    bool truth(const Node &n, const Value *&v, bool &isPosition) const
    {
        isPosition = n.text == "@first" || n.text == "@last";
        // v stays unset on this path, so callers must test the position flag before they use v.
        if (isPosition) {
            if (lists_.empty())
                throw TemplateError(where(n) + ": {{#" + n.text + "}} outside a list");
            const auto [i, count] = lists_.back();
            return n.text == "@first" ? i == 0 : i + 1 == count;
        }
        v = lookUp(n.text);
        if (!v || v->isNull())
            return false;
        // Empty strings and empty lists are false. Numbers are true, 0 included, and so are
        // objects, even without members.
        switch (v->kind) {
        case Value::Kind::boolean: return v->flag;
        case Value::Kind::string: return !v->text.empty();
        case Value::Kind::array: return !v->items.empty();
        default: return true;
        }
    }

    void write(const Node &n)
    {
        switch (n.kind) {
        case Node::Kind::text:
            out += n.text;
            return;
        case Node::Kind::value:
            value(n);
            return;
        case Node::Kind::inverted: {
            const Value *v = nullptr;
            bool position = false;
            if (!truth(n, v, position))
                write(n.children);
            return;
        }
        case Node::Kind::section: {
            const Value *v = nullptr;
            bool position = false;
            if (!truth(n, v, position))
                return;
            // position comes first because v is null in that case. For these kinds the children
            // are written once and nothing is pushed, so "." inside still means the surrounding
            // context.
            if (position || v->kind == Value::Kind::boolean || v->kind == Value::Kind::string ||
                v->kind == Value::Kind::number) {
                write(n.children);
            } else if (v->kind == Value::Kind::array) {
                for (size_t i = 0; i < v->items.size(); ++i) {
                    // The position and the item are pushed together and popped together, so after
                    // an inner list @first and @last speak of the outer one again.
                    lists_.emplace_back(i, v->items.size());
                    stack.push_back(&v->items[i]);
                    write(n.children);
                    stack.pop_back();
                    lists_.pop_back();
                }
            } else {
                // Names inside the section are looked up in this object first and then further
                // out.
                stack.push_back(v);
                write(n.children);
                stack.pop_back();
            }
            return;
        }
        }
    }

    // A missing or null value is an error here, while a section takes it as false, so an optional
    // fact has to be wrapped in a section.
    void value(const Node &n)
    {
        const Value *v = lookUp(n.text);
        if (!v || v->isNull())
            throw TemplateError(where(n) + ": no value \"" + n.text + "\"");
        // Taken from the output so far, before anything is appended, so it also holds when the
        // line break came from an earlier value.
        const bool atLineStart = out.empty() || out.back() == '\n';
        switch (v->kind) {
        case Value::Kind::string:
            if (n.filter == "char")
                out += charLiteral(v->text, where(n));
            else if (n.filter == "name")
                out += identifier(v->text, where(n));
            else if (n.filter.empty())
                out += escape(format_, v->text, atLineStart);
            else
                throw TemplateError(where(n) + ": the filter \"" + n.filter + "\" is for numbers");
            return;
        case Value::Kind::number:
            if (n.filter == "float" || n.filter == "double")
                out += floating(v->text, n.filter == "float");
            else if (n.filter.empty())
                out += v->text;
            else
                throw TemplateError(where(n) + ": no filter \"" + n.filter + "\" for a number");
            return;
        case Value::Kind::boolean:
            out += v->flag ? "true" : "false";
            return;
        default:
            throw TemplateError(where(n) + ": \"" + n.text + "\" is a list or a record, not one value");
        }
    }
};

}  // namespace

std::string render(const std::string &text, const std::string &file, Format format, const Value &context,
                   const std::vector<const Value *> &outer)
{
    const std::vector<Node> nodes = Parser(text, file).parse();
    Writer w(file, format);
    // outer lists the nearest context first, so it is pushed in reverse. context goes on last and
    // is searched first, which also means the stack is not empty when writing begins.
    for (auto it = outer.rbegin(); it != outer.rend(); ++it)
        w.stack.push_back(*it);
    w.stack.push_back(&context);
    w.write(nodes);
    return w.out;
}

}  // namespace facts
