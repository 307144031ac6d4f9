#pragma once
// The host application's services for the game client: its folders, the
// user-file writer, the audio-mute flag, the platform services (which it
// makes and owns) and opening web pages. One per process, made by the game
// client's first request and shared from then on.
//
// The operations keep the order of the interface the game's code is written
// against; those the interface leaves unnamed are "reserved" by their slot
// and keep their answers. Logic thread, except the mute flag (any thread).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/PendingRequest.h"
#include "platform/FileError.h"
#include "platform/FilePath.h"
#include "platform/PlatformServices.h"
#include "platform/SteamBridge.h"
#include "platform/TextInputRequest.h"
#include "platform/os/OsLauncher.h"

namespace mrth {

class InputListener;
class LauncherFolders;

// A listener and a number given by the caller of createListenerRecord. The
// target starts as the null listener (null here), which takes every event
// and does nothing.
struct ListenerRecord {
    InputListener* target = nullptr;
    std::int32_t value = 0;
};

// The machine identifier file's name in the cache folder.
inline constexpr const char* MachineIdFileName = "random.dat";

class AppContext {
public:
    // The launcher folders to read: the process's (LauncherFolders::setup)
    // unless a test gives its own.
    using FolderSource = std::function<const LauncherFolders&()>;

    // steamSlot is the application's bridge slot (it may be empty, it may
    // not go away); launcher opens browser pages. Both outlive the context.
    explicit AppContext(SteamBridgeSlot& steamSlot, FolderSource folders = {},
                        os::Launcher& launcher = os::SpawnLauncher());
    virtual ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    virtual FilePath getCacheFolderPath();  // 0
    virtual FilePath getUserFolderPath();   // 1
    // The cache folder joined with "random.dat".
    virtual FilePath getMachineIdFilePath();    // 2
    virtual FilePath getUserFilesFolderPath();  // 3
    // May be empty: not every desktop names a pictures folder.
    virtual FilePath getPicturesFolderPath();  // 4
    // Writes text (line feeds as CR LF) to the user-files folder joined with
    // relativePath, making missing folders; fullPath gets the path. False,
    // with the reason in error, when the folders or the file cannot be made.
    [[nodiscard]] virtual bool writeUserFile(const FilePath& relativePath, FilePath& fullPath,
                                             const char* text, FileError& error);  // 5
    virtual void muteAudio();                                                      // 6
    // The launcher folders' cache folder, copied at the first call (the
    // folders set up then) and kept from then on.
    virtual std::string getCacheFolder();  // 7
    // A new record with value replaces the held one, which goes when its
    // last holder lets go; the held record is returned.
    virtual std::shared_ptr<ListenerRecord> createListenerRecord(std::int32_t value);  // 8
    virtual std::int32_t reserved09() { return -1; }
    virtual std::array<std::uint8_t, 16> reserved10() { return {}; }
    virtual void reserved11() {}
    virtual void reserved12() {}
    virtual void reserved13() {}
    virtual void reserved14() {}
    virtual void reserved15() {}
    virtual void reserved16() {}
    // Lookups with a fallback that find nothing: each answers its fallback.
    virtual std::int32_t reserved17(const std::string&, std::int32_t fallback) { return fallback; }
    virtual std::string reserved18(const std::string&, const std::string& fallback) {
        return fallback;
    }
    virtual std::uint8_t reserved19(const std::string&, std::int32_t fallback) {
        return static_cast<std::uint8_t>(fallback & 0xFF);
    }
    virtual void reserved20() {}
    virtual void reserved21() {}
    // Replaces the platform services (the old ones are destroyed): Steam's
    // while the bridge runs, the default ones otherwise.
    virtual void createPlatformServices(std::string first, std::string second, std::string third,
                                        std::string fourth);  // 22
    // Null before createPlatformServices.
    virtual PlatformServices* getPlatformServices() const;  // 23
    // Replaces the platform services with services of the caller's making
    // (tests and tools).
    void setPlatformServices(std::unique_ptr<PlatformServices> services) {
        m_platformServices = std::move(services);
    }
    // Asks the platform services to refresh (slot 65); nothing before
    // createPlatformServices.
    void notifyPlatformServices();
    // mode 0 shows the page in the platform overlay when the bridge runs
    // (the overlay falls back to the browser when it is off); otherwise, and
    // for mode 1, the browser. Only http and https addresses are opened;
    // false when refused or the browser could not be started.
    virtual bool openUrl(const std::string& url, std::uint8_t mode);  // 24

    // The audio-mute flag: set through muteAudio, cleared directly.
    bool isAudioMuted() const { return m_audioMuted.load(std::memory_order_acquire); }
    void clearAudioMute() { m_audioMuted.store(false, std::memory_order_release); }

    // Forwarded to the platform services; false and nothing without them.
    bool hasStoredItem(const std::string& key);
    void forgetStoredItem(const std::string& key);

    // The one open platform text input, the context's pending request: a
    // new one gives up the one that was open; the login, the title and the
    // scripts give it up with pendingTextInput().cancel().
    TextInputRequest& openTextInput(std::int32_t kind);
    PendingRequest<TextInputRequest>& pendingTextInput() { return m_textInput; }
    TextInputRequest* textInput() const { return m_textInput.get(); }

    SteamBridgeSlot& steamBridgeSlot() const { return m_steamSlot; }
    os::Launcher& launcher() const { return m_launcher; }

private:
    const LauncherFolders& Folders() const;

    std::shared_ptr<ListenerRecord> m_listenerRecord;
    std::unique_ptr<PlatformServices> m_platformServices;
    PendingRequest<TextInputRequest> m_textInput;
    std::atomic<bool> m_audioMuted{false};
    std::string m_cacheFolder;
    SteamBridgeSlot& m_steamSlot;
    const FolderSource m_folders;
    os::Launcher& m_launcher;
};

}  // namespace mrth
