#pragma once
// How the engine talks to its front end during a search: counters, questions,
// messages and the stop event. Every method has a harmless default so that a
// front end implements only what it shows.

#include <cstdint>
#include <string>

namespace recovery {

class SearchListener {
public:
    virtual ~SearchListener() = default;
    virtual void totalSectors(std::uint64_t /*sectors*/) {}
    // Called at most once per chunk: the sector reached and the percentage done.
    virtual void progress(std::uint64_t /*sector*/, int /*percent*/) {}
    virtual void picturesFound(std::uint64_t /*count*/) {}
    virtual void readErrors(std::uint64_t /*sectors*/) {}
    // A question with OK and Cancel; true for OK.
    virtual bool confirm(const std::string& /*title*/, const std::string& /*text*/) { return false; }
    // An information message the user acknowledges.
    virtual void inform(const std::string& /*title*/, const std::string& /*text*/) {}
    // A search ended on the stop request.
    virtual void RecoCanceled() {}
};

}  // namespace recovery
