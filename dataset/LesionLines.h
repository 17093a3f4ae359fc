// The lines of lesions.csv that one case makes (without line feeds), held
// out of memory: a case of tens of millions of lesions makes gigabytes of
// them.  Lines are kept in memory up to a few megabytes, beyond that in a
// temporary file of the case (deleted with the last copy); once the case's
// block is in the journal they are read from there instead (Journaled).
// Copies share the lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zepris {

class LesionLines {
public:
    void Add(const std::string& line);
    size_t Count() const;
    bool Empty() const { return Count() == 0; }
    void Clear() { state_.reset(); }
    // Calls f(line) for each line in order; false (with `why`) when the
    // lines cannot be read back or f returned false.
    bool ForEach(const std::function<bool(const std::string&)>& f, std::string& why) const;
    // From now on the lines are read from the journal `path`: `bytes` bytes
    // from `offset`, each line there as "L," LINE "\n".
    void Journaled(const std::string& path, int64_t offset, int64_t bytes);

private:
    struct State;
    std::shared_ptr<State> state_;
    State& Own();
};

}  // namespace zepris
