#include "image/sandbox/landlock_rules.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace imbrix {

namespace {

// The rights of later Landlock versions, which the system's headers may not
// name yet; the kernel says which version it offers.
constexpr std::uint64_t kTruncate = 1ULL << 14;  // version 3
constexpr std::uint64_t kIoctlDevice = 1ULL << 15;  // version 5
constexpr std::uint64_t kBindTcp = 1ULL << 0;  // version 4, network
constexpr std::uint64_t kConnectTcp = 1ULL << 1;
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;  // version 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;

// The kernel's ruleset attributes as of version 6; an older kernel is given
// only the fields it knows.
struct RulesetAttributes {
  std::uint64_t handledFileSystem = 0;
  std::uint64_t handledNetwork = 0;
  std::uint64_t scoped = 0;
};

// Asked of the kernel once a run.
int landlockVersion() {
  static const int version = [] {
    const long offered =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return offered > 0 ? static_cast<int>(offered) : 0;
  }();
  return version;
}

// Every file-system right the kernel knows is handled, so that all of them
// are denied but where a rule grants them.
std::uint64_t fileSystemRights(int version) {
  std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (version >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (version >= 3) rights |= kTruncate;
  if (version >= 5) rights |= kIoctlDevice;
  return rights;
}

// What an output folder grants: files made there, unnamed or new, written and
// read back through their descriptors, linked in or renamed over a former
// version, and the temporary names removed; the folder itself opened to be
// synced. Linking or renaming from one folder into another (REFER) is
// granted nowhere, so nothing from elsewhere is brought in.
std::uint64_t outputFolderRights(int version) {
  std::uint64_t rights = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                         LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                         LANDLOCK_ACCESS_FS_REMOVE_FILE;
  if (version >= 3) rights |= kTruncate;
  return rights;
}

std::size_t attributesSize(int version) {
  if (version >= 6) return sizeof(RulesetAttributes);
  if (version >= 4) return offsetof(RulesetAttributes, scoped);
  return offsetof(RulesetAttributes, handledNetwork);
}

// A name that cannot be opened gets no rule: nothing can be written there in
// any case. The rule is the file's or the folder's a link leads to.
void grant(int ruleset, const std::string& name, int kind, std::uint64_t rights) {
  const int descriptor = open(name.c_str(), O_PATH | kind | O_CLOEXEC);
  if (descriptor < 0) return;
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights;
  rule.parent_fd = descriptor;
  syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
  close(descriptor);
}

}  // namespace

bool fileSystemRulesOffered() { return landlockVersion() > 0; }

bool restrictFileSystem(const std::vector<std::string>& outputFolders,
                        const std::vector<std::string>& files) {
  const int version = landlockVersion();
  if (version == 0) return false;
  RulesetAttributes attributes;
  attributes.handledFileSystem = fileSystemRights(version);
  if (version >= 4) attributes.handledNetwork = kBindTcp | kConnectTcp;
  if (version >= 6) attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
  const long ruleset =
      syscall(SYS_landlock_create_ruleset, &attributes, attributesSize(version), 0);
  if (ruleset < 0) return false;
  const int rules = static_cast<int>(ruleset);
  for (const std::string& folder : outputFolders) {
    grant(rules, folder, O_DIRECTORY, outputFolderRights(version));
  }
  // A pipe or a device is written as it stands, never emptied nor read.
  for (const std::string& file : files) grant(rules, file, 0, LANDLOCK_ACCESS_FS_WRITE_FILE);
  const bool restricted = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                          syscall(SYS_landlock_restrict_self, rules, 0) == 0;
  close(rules);
  return restricted;
}

}  // namespace imbrix
