/*
 * Gives a test a client it can call into, then compare what happened as one list of strings.
 * Encoded component records go into an in-memory archive, that archive is bound to the client's
 * interface store, and the fakes are moved into the client. Both recorders write to the same log,
 * so redraws and appearance changes interleave in call order. The menu answers and captured
 * packets are reached through raw pointers to objects already handed to the client.
 */
#pragma once
// A game client whose interface store is bound to an in-memory interface
// archive built with the interface encoder, whose client packets are
// captured and whose interface seams (redraw, layout, on-load scripts,
// tree listeners, the designed appearance) record every call in order.

#include <memory>
#include <string>
#include <vector>

#include "cachebuilder/InMemoryArchive.h"
#include "cachebuilder/InterfaceRecord.h"
#include "packetcapture/PacketCapture.h"
#include "tarnwick/morvith3/interface/Component.h"
#include "tarnwick/morvith3/interface/InterfaceUpdates.h"
#include "tarnwick/morvith3/model/Model.h"
#include "tarnwick/morvith3/net/Buffer.h"
#include "tarnwick/morvith3/world/Client.h"
#include "tarnwick/morvith3/world/DesignedAppearance.h"
#include "tarnwick/morvith3/world/LoadingSubsystems.h"
#include "web/ErrorReporter.h"

namespace mrth::tarnwick::worldtest {

using InterfaceLog = std::vector<std::string>;

// Holds a reference to the log, so the log has to outlive it. Tests compare the text itself: a
// redraw of component 7 adds "redraw 7", and a change of wording breaks them.
class RecordingUpdates final : public InterfaceUpdates {
public:
    explicit RecordingUpdates(InterfaceLog& log) : m_log(log) {}
    void markForRedraw(const Component& component) override {
        m_log.push_back("redraw " + std::to_string(component.id));
    }
    void layoutChildren(const Component& host) override {
        m_log.push_back("layout " + std::to_string(host.id));
    }
    void runInterfaceOnLoadScripts(std::int32_t interfaceId) override {
        m_log.push_back("onload " + std::to_string(interfaceId));
    }
    // The root comes first, then the kind: root 12 with kind 3 adds "tree 12 3".
    void fireTreeListeners(std::int32_t root, std::int32_t kind) override {
        m_log.push_back("tree " + std::to_string(root) + " " + std::to_string(kind));
    }

private:
    InterfaceLog& m_log;
};

class RecordingAppearance final : public DesignedAppearance {
public:
    explicit RecordingAppearance(InterfaceLog& log) : m_log(log) {}
    // Logged under the word "part", with the direction as 1 or 0: changeKit(3, false) adds "part 3
    // 0".
    void changeKit(std::int32_t part, bool forward) override {
        m_log.push_back("part " + std::to_string(part) + " " + std::to_string(forward ? 1 : 0));
    }
    void changeColour(std::int32_t slot, bool forward) override {
        m_log.push_back("colour " + std::to_string(slot) + " " + std::to_string(forward ? 1 : 0));
    }
    void setBodyType(std::int32_t gender) override {
        m_log.push_back("gender " + std::to_string(gender));
    }
    void resetKits() override { m_log.push_back("reset kits"); }
    // Thirteen different bytes, so a missing or reordered one shows in a captured packet. Nothing
    // is logged here.
    void encodeDesign(Buffer& out) const override {
        for (std::int32_t b = 1; b <= 13; ++b) out.writeByte(b);
    }
    // Ignores its arguments and hands out the same shared model each time, which is null until the
    // test sets it.
    std::shared_ptr<Model> designedModel(const SeqType*, std::int32_t) override {
        m_log.push_back("design model");
        return model;
    }

    // What designedModel answers.
    std::shared_ptr<Model> model;

private:
    InterfaceLog& m_log;
};

// Menu answers set by the test.
class MenuInterfaces final : public InterfaceServices {
public:
    bool hasMenu() const override { return menuExists; }
    bool isMenuOpen() const override { return menuOpen; }
    std::int32_t dragMenuEntry() const override { return dragEntry; }
    void rememberMenuEntry(std::int32_t index) override { remembered.push_back(index); }

    bool menuExists = false;
    bool menuOpen = false;
    std::int32_t dragEntry = -1;
    std::vector<std::int32_t> remembered;
};

// A record's index in its group's vector becomes its file id, so {5, {a, b}} gives files (5, 0)
// and (5, 1).
inline std::vector<mrth::test::ConfigFile> EncodedInterfaces(
    const std::vector<std::pair<std::int32_t, std::vector<mrth::test::InterfaceRecord>>>& newer,
    const std::vector<std::pair<std::int32_t, std::vector<mrth::test::InterfaceRecord>>>& older = {}) {
    std::vector<mrth::test::ConfigFile> files;
    for (const auto& [group, records] : newer) {
        for (std::size_t i = 0; i < records.size(); ++i)
            files.push_back(
                {group, static_cast<std::int32_t>(i), mrth::test::EncodeInterface(records[i])});
    }
    // Numbering restarts at 0 here, so a group named in both lists would get two files with the
    // same ids.
    for (const auto& [group, records] : older) {
        for (std::size_t i = 0; i < records.size(); ++i)
            files.push_back(
                {group, static_cast<std::int32_t>(i), mrth::test::EncodeLegacyInterface(records[i])});
    }
    return files;
}

class InterfaceTestClient {
public:
    static constexpr std::int32_t ArchiveId = 3;

    explicit InterfaceTestClient(const std::vector<mrth::test::ConfigFile>& files)
        : m_archive(files, ArchiveId, ArchiveOptions{.discardUnpacked = true}), client(reporter) {
        (void)m_archive.archive().requestAll();  // delivered, as from the disk cache
        auto subsystems = std::make_unique<LoadingSubsystems>();
        auto interfaces = std::make_unique<MenuInterfaces>();
        // Taken before the move below, which leaves the unique_ptr empty.
        menu = interfaces.get();
        subsystems->interfaces = std::move(interfaces);
        client.setLoadingSubsystems(std::move(subsystems));
        Archive& archive = m_archive.archive();
        // One archive fills all four roles. The subsystems must already be installed, because the
        // binding goes through the client's own pointer to them.
        client.loadingSubsystems().interfaces->bindInterfaceArchives(archive, archive, archive,
                                                                     archive);
        auto capture = std::make_unique<mrth::test::PacketCapture>();
        packets = capture.get();
        client.setStateServices(std::move(capture));
        client.setInterfaceUpdates(std::make_unique<RecordingUpdates>(log));
        client.setDesignedAppearance(std::make_unique<RecordingAppearance>(log));
    }

    // Declared before the client, so it is destroyed after it; the recorders handed to the client
    // still refer to it.
    InterfaceLog log;

private:
    // Sits between the log and the client because member order sets construction and destruction
    // order: the archive exists before the client and is destroyed after it.
    mrth::test::InMemoryArchive m_archive;

public:
    ErrorReporter reporter;
    Client client;
    MenuInterfaces* menu = nullptr;
    mrth::test::PacketCapture* packets = nullptr;
};

// A component record of the newer format: a child of file parent (or a
// root), with flags.
inline mrth::test::InterfaceRecord Layer(std::int32_t parent = mrth::test::InterfaceRecord::Root,
                                   std::int32_t flags = 0) {
    mrth::test::InterfaceRecord record;
    record.parent = parent;
    record.flags = flags;
    return record;
}

}  // namespace mrth::tarnwick::worldtest
