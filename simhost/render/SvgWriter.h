// Writing SVG: the one escaping rule and the one number format of every
// picture the host draws, and a writer that puts each element on a line of
// its own, two spaces deeper for each open element.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

// Text as XML character data or attribute value. Texts come from the module
// and from session files, so anything XML cannot carry (control characters
// but tab, bytes that are no UTF-8) is shown as U+FFFD rather than making the
// picture unreadable.
std::string XmlText(std::string_view text);
// Length of the valid UTF-8 sequence at the start of `text`, or 0: XmlText
// shows each byte that starts none as one U+FFFD.
size_t Utf8SequenceLength(std::string_view text);

// A number in an attribute or path data: whole numbers in full, others with
// six significant digits.
std::string SvgNumber(double value);
// The same, appended to `out`.
void AppendSvgNumber(std::string& out, double value);

// One element's name and attributes, in the order they are set.
class SvgElement {
public:
    explicit SvgElement(std::string_view name) : name_(name) { attributes_.reserve(128); }  // a path's, at once
    SvgElement& Set(std::string_view attribute, std::string_view value);
    SvgElement& Set(std::string_view attribute, double value) { return Set(attribute, SvgNumber(value)); }

private:
    friend class SvgWriter;
    std::string name_;
    std::string attributes_;  // each as ` name="value"`
};

class SvgWriter {
public:
    // A picture: the XML declaration and the start of `root`. The text grows
    // no longer than `limit` bytes: past it, the writer drops what it is
    // given and says so (Overflowed).
    explicit SvgWriter(const SvgElement& root, size_t limit = std::numeric_limits<size_t>::max());

    // A writer for elements written on their own, later appended one level below the
    // innermost element now open.
    SvgWriter Nested() const { return SvgWriter(depth_ + 1); }
    // Elements on their own, with no declaration and no indent.
    static SvgWriter Fragment() { return SvgWriter(size_t{0}); }
    void Append(const SvgWriter& part) { Grow(part.out_); }
    // Room for about `bytes` of text at once (never past the limit): a large
    // picture then grows without copying itself over at each doubling.
    void Reserve(size_t bytes) { out_.reserve(std::min(bytes, limit_)); }
    bool Empty() const { return out_.empty(); }
    // Something given was dropped: the text would have passed the limit.
    bool Overflowed() const { return overflowed_; }

    void Add(const SvgElement& element);                         // <e .../>
    void Add(const SvgElement& element, std::string_view text);  // <e ...>text</e>
    void Open(const SvgElement& element);                        // <e ...>, what follows inside it
    void Close();                                                // the end of the innermost open element
    void Comment(std::string_view text);                         // <!-- text --> ("--" in it broken)

    // The text, every open element closed; the writer is left empty.
    std::string Finish();

private:
    explicit SvgWriter(size_t depth) : depth_(depth) {}
    void Line(std::string_view text);
    size_t Start(const SvgElement& element);  // the indent, "<", the name and the attributes; the length before
    void Keep(size_t mark);                   // what follows `mark` taken back if past the limit
    void Grow(std::string_view text);

    std::string out_;
    size_t limit_ = std::numeric_limits<size_t>::max();
    bool overflowed_ = false;
    size_t depth_ = 0;
    std::vector<std::string> open_;
};

}  // namespace simhost
