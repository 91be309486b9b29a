#include "files/xml_limits.h"

#include <cstring>

namespace {

// The counts of one pass; `fault` is set by the first limit passed.
class XmlCounter {
public:
    XmlCounter(std::string_view text, const XmlLimits& limits) : text_(text), limits_(limits) {}

    std::string run()
    {
        if (text_.size() > limits_.bytes)
            return "more than " + std::to_string(limits_.bytes) + " bytes";
        while (fault_.empty() && at_ < text_.size()) {
            const size_t open = text_.find('<', at_);
            countText(at_, open == std::string_view::npos ? text_.size() : open);
            if (open == std::string_view::npos)
                break;
            at_ = open;
            markup();
        }
        return fault_;
    }

private:
    bool startsWith(const char* prefix) const { return text_.substr(at_).starts_with(prefix); }

    // Moves past the first `end` from here on (to the end of the text when
    // there is none: the library refuses that).
    void skipPast(const char* end)
    {
        const size_t found = text_.find(end, at_);
        at_ = found == std::string_view::npos ? text_.size() : found + strlen(end);
    }

    // A text the library keeps as a node: one that is not all blanks.
    void countText(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i) {
            const char c = text_[i];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                addNode();
                return;
            }
        }
    }

    void addNode()
    {
        if (++nodes_ > limits_.nodes)
            fail("more than " + std::to_string(limits_.nodes) + " elements, texts and CDATA sections");
    }

    void fail(std::string why)
    {
        if (fault_.empty())
            fault_ = std::move(why);
    }

    // The markup that begins at '<'.
    void markup()
    {
        if (startsWith("<!--")) {
            skipPast("-->");
        } else if (startsWith("<![CDATA[")) {
            addNode();
            skipPast("]]>");
        } else if (startsWith("<?")) {
            skipPast("?>");
        } else if (startsWith("<!")) {
            // The document type, ended here at its first '>': anything the
            // library reads inside it past that point is counted as markup
            // here, never skipped.
            skipPast(">");
        } else if (startsWith("</")) {
            if (depth_ > 0)
                --depth_;
            skipPast(">");
        } else {
            startTag();
        }
    }

    // A start tag: its level, its attributes (each a quoted value), and
    // whether it stays open.
    void startTag()
    {
        addNode();
        const uint32_t level = depth_ + 1;
        if (level > limits_.depth)
            fail("nested deeper than " + std::to_string(limits_.depth) + " levels");
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '>') {
                const bool empty = text_[at_ - 1] == '/';
                ++at_;
                if (!empty)
                    depth_ = level;
                return;
            }
            if (c == '"' || c == '\'') {
                const size_t close = text_.find(c, at_ + 1);
                const size_t end = close == std::string_view::npos ? text_.size() : close;
                attribute(end - at_ - 1);
                at_ = end + 1;
                continue;
            }
            ++at_;
        }
    }

    void attribute(size_t valueBytes)
    {
        if (++attributes_ > limits_.attributes)
            fail("more than " + std::to_string(limits_.attributes) + " attributes");
        if (valueBytes > limits_.attributeBytes)
            fail("an attribute value of more than " + std::to_string(limits_.attributeBytes) + " bytes");
    }

    std::string_view text_;
    const XmlLimits& limits_;
    size_t at_ = 0;
    uint32_t depth_ = 0;
    uint32_t nodes_ = 0;
    uint32_t attributes_ = 0;
    std::string fault_;
};

} // namespace

std::string xmlLimitFault(std::string_view text, const XmlLimits& limits)
{
    return XmlCounter(text, limits).run();
}
