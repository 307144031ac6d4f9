/*
 * Serves folder paths, stored items and web pages to the game by passing each request to the
 * launcher folders, the platform services or the Steam bridge. Folders are asked for afresh at
 * each call, apart from the cache folder, which is remembered. The bridge slot is looked at when
 * services are created and again when a page is opened, so a bridge that starts later affects
 * pages at once but the services only after another createPlatformServices.
 */
#include "platform/AppContext.h"

#include <utility>

#include "platform/DefaultPlatformServices.h"
#include "platform/LauncherFolders.h"
#include "platform/ShellServices.h"
#include "platform/SteamPlatformServices.h"
#include "platform/UserFiles.h"
#include "platform/WebAddress.h"

namespace mrth {

AppContext::AppContext(SteamBridgeSlot& steamSlot, FolderSource folders, os::Launcher& launcher)
    : m_steamSlot(steamSlot), m_folders(std::move(folders)), m_launcher(launcher) {}

// The platform services go first: they may still reach this context.
AppContext::~AppContext() {
    // reset() clears the pointer before it deletes the object, so a call back into this context
    // from the services' destructor gets null from getPlatformServices.
    m_platformServices.reset();
}

const LauncherFolders& AppContext::Folders() const {
    // An empty std::function throws when called, hence the test first.
    return m_folders ? m_folders() : LauncherFolders::setup();
}

FilePath AppContext::getCacheFolderPath() {
    return FilePath(getCacheFolder());
}

FilePath AppContext::getUserFolderPath() {
    return Folders().userFolder();
}

FilePath AppContext::getMachineIdFilePath() {
    return FilePath::Combine(FilePath(getCacheFolder()), MachineIdFileName);
}

FilePath AppContext::getUserFilesFolderPath() {
    return getUserFolderPath();
}

FilePath AppContext::getPicturesFolderPath() {
    return Folders().picturesFolder();
}

bool AppContext::writeUserFile(const FilePath& relativePath, FilePath& fullPath, const char* text,
                               FileError& error) {
    // The mrth:: prefix is needed: inside the class the plain name finds this member, which hides
    // the free function.
    return mrth::writeUserFile(getUserFilesFolderPath(), relativePath, fullPath, text, error);
}

void AppContext::muteAudio() {
    m_audioMuted.store(true, std::memory_order_release);
}

std::string AppContext::getCacheFolder() {
    // An empty string means not read yet, so an empty answer is not remembered and the next call
    // asks again.
    if (m_cacheFolder.empty()) m_cacheFolder = std::string(Folders().cacheFolder().View());
    return m_cacheFolder;
}

std::shared_ptr<ListenerRecord> AppContext::createListenerRecord(std::int32_t value) {
    auto record = std::make_shared<ListenerRecord>();
    record->value = value;
    m_listenerRecord = std::move(record);
    return m_listenerRecord;
}

void AppContext::createPlatformServices(std::string first, std::string second, std::string third,
                                        std::string fourth) {
    std::unique_ptr<PlatformServices> services;
    if (m_steamSlot && m_steamSlot->isInitialised()) {
        services = std::make_unique<SteamPlatformServices>(*this, std::move(first),
                                                           std::move(second), std::move(third),
                                                           std::move(fourth), m_steamSlot);
    } else {
        services = std::make_unique<DefaultPlatformServices>(
            *this, std::move(first), std::move(second), std::move(third), std::move(fourth));
    }
    // Assigned only once built, so the old services exist until the new ones are complete.
    m_platformServices = std::move(services);
}

PlatformServices* AppContext::getPlatformServices() const {
    return m_platformServices.get();
}

void AppContext::notifyPlatformServices() {
    if (PlatformServices* services = getPlatformServices()) services->notifyServices();
}

bool AppContext::openUrl(const std::string& url, std::uint8_t mode) {
    // Addresses come from the server and from scripts: neither the overlay
    // nor the desktop gets anything but a web page.
    if (!IsWebAddress(url)) return false;
    // Another mode, or a slot without a running bridge, falls through to the browser. True here
    // means the page was handed to the overlay.
    if (mode == 0 && m_steamSlot && m_steamSlot->isInitialised()) {
        m_steamSlot->overlayListener()->openOverlayPage(url);
        return true;
    }
    return OpenUrlInBrowser(url, m_launcher);
}

TextInputRequest& AppContext::openTextInput(std::int32_t kind) {
    m_textInput.cancel();
    m_textInput.hold(std::make_shared<TextInputRequest>(kind));
    return *m_textInput.get();
}

bool AppContext::hasStoredItem(const std::string& key) {
    return m_platformServices && m_platformServices->hasStoredItem(key);
}

void AppContext::forgetStoredItem(const std::string& key) {
    if (m_platformServices) m_platformServices->forgetStoredItem(key);
}

}  // namespace mrth
