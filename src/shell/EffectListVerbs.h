#pragma once
// The control socket's verbs over the production's effect list (docs/CONTROL.md): the list and one
// effect's line read, an effect added, duplicated, deleted, moved, or given other files, placement
// or fog, each the edit session's command.
//
// Threads: GUI thread only.
#include <optional>
#include <string>
#include <vector>

class TEditSession;

// How the protocol reads a number (the control server's ParseProtocolNumber).
using TProtocolNumberReader = bool (*)(const std::string& word, double& value);

// The answer to a line whose verb (words[0]) is one of these; nullopt for any other verb.
std::optional<std::string> ExecuteEffectListVerb(TEditSession& session, const std::vector<std::string>& words,
                                                 TProtocolNumberReader readNumber);
