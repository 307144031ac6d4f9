/*
 * Places a FIFO, a folder or a symbolic link at a path and records whether that worked. Only the
 * FIFO needs an object that lives on, and EndsWithoutWaiting goes by its presence to decide how to
 * run the work.
 */
#include "testsupport/NonFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace mrth::test {

const char* NonFileName(NonFile kind) {
    switch (kind) {
        case NonFile::Fifo:
            return "FIFO";
        case NonFile::Folder:
            return "folder";
        case NonFile::LinkToNothing:
            return "link to nothing";
        case NonFile::LinkLoop:
            return "link loop";
    }
    return "";
}

PlacedNonFile::PlacedNonFile(NonFile kind, const std::string& path) {
    switch (kind) {
        case NonFile::Fifo:
            m_fifo = std::make_unique<Fifo>(path);
            m_made = m_fifo->Made();
            return;
        case NonFile::Folder:
            m_made = ::mkdir(path.c_str(), 0700) == 0;
            return;
        case NonFile::LinkToNothing:
            // A symbolic link can be made without its target existing, so this succeeds while
            // opening the path for reading fails.
            m_made = ::symlink((path + ".target").c_str(), path.c_str()) == 0;
            return;
        case NonFile::LinkLoop: {
            // A relative target is resolved from the link's own folder, so only the last part of
            // the path is used: "dir/a" links to "a", which is dir/a itself.
            const std::size_t slash = path.rfind('/');
            const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            m_made = ::symlink(name.c_str(), path.c_str()) == 0;
            return;
        }
    }
}

bool PlacedNonFile::EndsWithoutWaiting(const std::function<void()>& work) {
    if (m_fifo) return m_fifo->EndsWithoutWaiting(work);
    work();
    return true;
}

}  // namespace mrth::test
