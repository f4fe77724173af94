// Secrets the pages keep (the WeChat app secret and token) live in the desktop's
// credential store (Secret Service, through libsecret), under one schema and an
// attribute "name". They are written nowhere else, and no error text carries them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.h"

namespace tavrin::secrets {

// Each call is answered once, in the main context that is thread-default for the
// caller: with nothing when it worked, or with why it did not.
using Done = std::function<void(std::optional<Failed>)>;
// The text, or nullopt when no secret of that name is kept.
using Found = std::function<void(Result<std::optional<std::string>>)>;

void storeSecret(const std::string& name, const std::string& secret, Done done);
void readSecret(const std::string& name, Found found);
// Done whether or not a secret was kept.
void deleteSecret(const std::string& name, Done done);

}  // namespace tavrin::secrets
