// Secrets the pages keep (the WeChat app secret and token) live in the desktop's
// credential store (Secret Service, through libsecret), under one schema and an
// attribute "name". They are written nowhere else, and no error text carries them.
#pragma once

#include <string>

#include "bridge/operation.h"

namespace tavrin::secrets {

// Each answers once, in the main context that is thread-default for the caller.
void storeSecret(const std::string& name, const std::string& secret, bridge::Respond respond);
// Resolves with the text, or null when no secret of that name is kept.
void readSecret(const std::string& name, bridge::Respond respond);
// Resolves with null, whether or not a secret was kept.
void deleteSecret(const std::string& name, bridge::Respond respond);

}  // namespace tavrin::secrets
