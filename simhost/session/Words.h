// The word readers: one line of a session in words, with the readers every
// command shares (numbers, points, colours, codes, quoted texts, keys). A
// reader is false when its word is missing or does not read as asked; the
// command then fails, and the error quotes its usage (and Fail's reason).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Records.h"
#include "simhost/formats/Budget.h"

namespace simhost {

// The layer names a session has defined so far. The page takes back the one a
// line defined when the line is refused as it is played.
class DefinedLayers {
public:
    bool Has(const std::string& name) const { return names_.contains(name); }
    size_t Count() const { return order_.size(); }
    // False when `name` is defined already.
    bool Add(const std::string& name) {
        const auto [at, added] = names_.insert(name);
        if (added) order_.push_back(at);
        return added;
    }
    // Forgets those defined after the first `count`.
    void KeepFirst(size_t count) {
        for (; order_.size() > count; order_.pop_back()) names_.erase(order_.back());
    }

private:
    std::set<std::string> names_;
    std::vector<std::set<std::string>::const_iterator> order_;  // in the order defined
};

class SessionLine {
public:
    // Splits a line into words; "double quotes" keep spaces. A '#' that stands
    // as a word of its own (or begins the line) starts a comment; "#1d3557" is
    // a colour. Spaces, tabs and carriage returns (a CRLF file's line ends)
    // part words; any other control character is refused, as is a line or a
    // word longer than the budget allows.
    // The words are views into `text`, which must outlive them.
    static bool Split(std::string_view text, const InputBudget& budget, std::vector<std::string_view>* words,
                      std::string* error);

    SessionLine(std::vector<std::string_view> words, DefinedLayers& layers, const InputBudget& budget)
        : layers(layers), budget(budget), words_(std::move(words)) {}

    // The layer names defined above this line; "layer" adds to them.
    DefinedLayers& layers;
    const InputBudget& budget;

    // Words after the verb.
    size_t Arguments() const { return words_.size() - 1; }
    // Word i (0: the verb); empty past the end. A view into the line: a
    // step keeps a copy (Text) of what it needs when played.
    std::string_view operator[](size_t i) const { return i < words_.size() ? words_[i] : std::string_view(); }
    std::string Text(size_t i) const { return std::string((*this)[i]); }
    bool Is(size_t i, std::string_view word) const { return i < words_.size() && words_[i] == word; }

    // A decimal number (simhost/session/Decimal.h) that a float holds; one
    // out of its range leaves the reason.
    bool Float(size_t i, float* value) const;
    bool Point(size_t i, ::Point* point) const;  // words i and i + 1: x y
    bool Integer(size_t i, int64_t min, int64_t max, int64_t* value) const;  // decimal or 0x
    bool Code(size_t i, ErrorCode* code) const;  // a number or four characters: 'parm'
    bool Color(size_t i, RgbColor* color) const;  // #rrggbb
    bool Segment(size_t i, PathSegment* segment) const;  // x,y (a corner) or x,y:inx,iny:outx,outy

    using Names = std::initializer_list<std::pair<std::string_view, bool*>>;
    // Word i is one of `names`: sets its flag.
    bool Flag(size_t i, Names names) const;
    // Every word from `from` on is one of `names`.
    bool Flags(size_t from, Names names);
    // The held keys of a pointer event, from word `from` on: shift, alt.
    bool Keys(size_t from, bool* shift, bool* alt) { return Flags(from, {{"shift", shift}, {"alt", alt}}); }

    // Fails the line for a reason its usage alone does not show.
    bool Fail(std::string reason) const {
        reason_ = std::move(reason);
        return false;
    }
    const std::string& reason() const { return reason_; }

private:
    std::vector<std::string_view> words_;
    mutable std::string reason_;
};

}  // namespace simhost
