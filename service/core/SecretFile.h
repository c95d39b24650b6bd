#pragma once

// The one rule for every file that holds a secret (the API token, a channel's token or mail
// password): it is read only when it is a regular file, no symbolic link, owned by this user (or
// root), that neither group nor others may read or write. A file others could read or replace
// would hand the secret to them.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace prixolo::service {

// The file cannot be used; what() says why, without anything of its content.
class SecretFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole content of the secret file at `path`, at most `largest` bytes. Throws
// SecretFileError (its message in the user's language, without the path) otherwise.
std::string ReadSecretFile(const std::string& path, std::size_t largest);

}  // namespace prixolo::service
