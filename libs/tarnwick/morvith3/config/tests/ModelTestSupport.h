#pragma once
// The model builders' tests: a config archive of definitions, a model
// archive holding the listed models, and the recording model operations
// installed, with every model cache emptied before and after.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cachebuilder/ConfigArchive.h"
#include "modelrecorder/RecordingModelOperations.h"
#include "tarnwick/morvith3/config/LocType.h"
#include "tarnwick/morvith3/config/SeqType.h"

namespace mrth::tarnwick::configtest {

using Log = std::vector<std::string>;

class ModelWorld {
public:
    ModelWorld(const std::vector<test::ConfigFile>& config, const std::vector<std::int32_t>& models)
        : m_config(config), m_models(test::ModelFiles(models)), m_scope(m_recorder) {
        setLocTypeArchives(&m_config.archive(), &m_models.archive(), false);
        setSeqTypeArchives(&m_config.archive(), nullptr, nullptr);
    }
    ~ModelWorld() {
        setLocTypeArchives(nullptr, nullptr, false);
        setSeqTypeArchives(nullptr, nullptr, nullptr);
    }
    ModelWorld(const ModelWorld&) = delete;
    ModelWorld& operator=(const ModelWorld&) = delete;

    test::RecordingModelOperations& recorder() { return m_recorder; }
    Archive& config() { return m_config.archive(); }
    Archive& models() { return m_models.archive(); }
    test::InMemoryConfigArchive& modelStore() { return m_models; }
    // The lines logged since the last call.
    Log take() {
        Log lines = m_recorder.log();
        m_recorder.clearLog();
        return lines;
    }

private:
    test::InMemoryConfigArchive m_config;
    test::InMemoryConfigArchive m_models;
    test::RecordingModelOperations m_recorder;
    test::ScopedModelOperations m_scope;
};

}  // namespace mrth::tarnwick::configtest
