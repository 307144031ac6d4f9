#pragma once
// Something other than a regular file in a file's place, for tests of the
// code that must refuse it without waiting on it.

#include <functional>
#include <memory>
#include <string>

#include "testsupport/Fifo.h"

namespace mrth::test {

enum class NonFile { Fifo, Folder, LinkToNothing, LinkLoop };
inline constexpr NonFile NonFiles[] = {NonFile::Fifo, NonFile::Folder, NonFile::LinkToNothing,
                                       NonFile::LinkLoop};
const char* NonFileName(NonFile kind);

// Puts kind at path, which must not exist: a link to nothing points at
// path + ".target", a link loop at itself. A FIFO goes with the object; the
// others stay.
class PlacedNonFile {
public:
    PlacedNonFile(NonFile kind, const std::string& path);

    bool Made() const { return m_made; }
    // Runs work and answers whether it ended without waiting on a FIFO
    // (Fifo::EndsWithoutWaiting); other kinds cannot hold it.
    bool EndsWithoutWaiting(const std::function<void()>& work);

private:
    std::unique_ptr<Fifo> m_fifo;
    bool m_made = false;
};

}  // namespace mrth::test
