// The one meter for all the work a session makes simhost do: messages,
// host calls, hit tests, memory kept and bytes written are charged to it as
// they happen, at the prices of Budget.h's WorkPrice. Work asks before it is
// done: past the limit a charge is refused and the work not done, so a spent
// meter stops a session at the line that spent it.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "simhost/formats/Budget.h"

namespace simhost {

class WorkMeter {
public:
    explicit WorkMeter(uint64_t limit = kDefaultBudget.sessionWork) : limit_(limit) {}

    // Charges `units` when they fit in what is left; otherwise charges nothing,
    // marks the meter spent and returns false.
    bool Charge(uint64_t units) {
        if (units > Left()) {
            spent_ = true;
            return false;
        }
        used_ += units;
        return true;
    }
    // `count` items at `price` each, as one charge.
    bool Charge(uint64_t count, uint64_t price) {
        return (price == 0 || count <= Left() / price) ? Charge(count * price) : Charge(UINT64_MAX);
    }
    // Charges work already done, which could not ask first (it is bounded by
    // something else, as filing art is by the document's size).
    void Record(uint64_t units) {
        if (!Charge(units)) used_ = limit_;
    }
    bool Covers(uint64_t units) const { return units <= Left(); }
    uint64_t Left() const { return limit_ - used_; }
    uint64_t Used() const { return used_; }
    uint64_t Limit() const { return limit_; }
    // A charge was refused: some work was not done.
    bool Spent() const { return spent_; }

    // The reason a line refused for the meter gives.
    std::string Reason() const {
        return "the session's work passes its budget of " + std::to_string(limit_) +
               " work units (messages, hit tests, memory kept, bytes written)";
    }

private:
    uint64_t limit_;
    uint64_t used_ = 0;
    bool spent_ = false;
};

// Writes through to another stream's buffer, charging every byte to a meter
// at WorkPrice::kWrittenByte; past the meter nothing more is written (the
// stream fails), so a report stays within what the budget buys.
class MeteredOutput : public std::streambuf {
public:
    MeteredOutput(std::ostream& target, WorkMeter& meter) : target_(target.rdbuf()), meter_(meter) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        // A stream without a buffer (output thrown away) writes nothing, and is charged nothing.
        if (target_ == nullptr || count <= 0) return 0;
        if (!meter_.Charge(static_cast<uint64_t>(count), WorkPrice::kWrittenByte)) return 0;
        return target_->sputn(bytes, count);
    }
    int sync() override { return target_ == nullptr ? 0 : target_->pubsync(); }

private:
    std::streambuf* target_;
    WorkMeter& meter_;
};

}  // namespace simhost
