#include "platform/UserFiles.h"

#include "platform/File.h"

namespace mrth {

bool writeUserFile(const FilePath& userFilesFolder, const FilePath& relativePath, FilePath& fullPath,
                   const char* text, FileError& error) {
    fullPath = userFilesFolder;
    fullPath.AppendPath(relativePath);
    if (!fullPath.GetParent().CreateDirectories(error)) return false;
    File file(fullPath,
              FileOpenReadWrite | FileOpenCreate | FileOpenTruncate | FileOpenText | FileOpenRandomAccess,
              error);
    if (!file.IsOpen()) return false;
    static_cast<void>(file.WriteText(text));
    static_cast<void>(file.Close());
    return true;
}

bool WriteProductFile(const FilePath& userFilesFolder, const FilePath& relativePath, const char* text,
                      FilePath& fullPath, FileError& error) {
    FilePath inProduct(ProductFolderName);
    inProduct.AppendPath(relativePath);
    return writeUserFile(userFilesFolder, inProduct, fullPath, text, error);
}

}  // namespace mrth
