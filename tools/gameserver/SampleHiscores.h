#pragma once
// The hiscores of a sample game server: client packet 95 (a lookup) is
// answered with packet 107 carrying the same lookup number. The player who
// logged in has a neutral sample table; any other name gets outcome 1 with
// UnknownPlayerText.

#include <cstdint>
#include <string>

#include "gameserver/FakeGameServer.h"
#include "gameserver/HiscoreResultsRecord.h"

namespace mrth::test {

constexpr const char* UnknownPlayerText = "No hiscores are kept for that name.";

// The sample table: 23 skills, the overall entry and three activities,
// values that differ by table code so a test can tell tables apart.
HiscoreResultsRecord SampleHiscoreResults(std::int32_t tableCode);

// The answer for FakeGameServer::Options::answers. The logged-in player is
// the login block's name, or fallbackName when the block carries none;
// names compare without regard to ASCII case.
ClientPacketAnswer SampleHiscoreAnswer(std::string fallbackName);

}  // namespace mrth::test
