#include "platform/board/drop_root.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::board {

namespace {

bool IdFromEnvironment(const char* name, unsigned& id) {
    const char* text = std::getenv(name);
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || value == 0 || value > 0xFFFFFFFEul) return false;
    id = static_cast<unsigned>(value);
    return true;
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool DropRoot(std::string& error) {
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (uid == 0) {
        // Started through sudo the real user is root too; sudo names the
        // observer who asked. The names only ever lower the privilege.
        unsigned sudoUid = 0, sudoGid = 0;
        if (!IdFromEnvironment("SUDO_UID", sudoUid) || !IdFromEnvironment("SUDO_GID", sudoGid)) {
            error = "the program runs as root with no other user to become: start it as the observer "
                    "(through sudo, or with the cap_sys_rawio file capability)";
            return false;
        }
        uid = sudoUid;
        gid = sudoGid;
    }
    if (geteuid() == 0) {
        // The observer's own groups, none of root's.
        passwd* user = getpwuid(uid);
        int done = user ? initgroups(user->pw_name, gid) : setgroups(0, nullptr);
        if (done != 0) {
            error = Reason("cannot drop root's groups");
            return false;
        }
    }
    if (setresgid(gid, gid, gid) != 0) {
        error = Reason("cannot give up the root group");
        return false;
    }
    if (setresuid(uid, uid, uid) != 0) {
        error = Reason("cannot give up root");
        return false;
    }
    // A file capability leaves the capability sets filled after the ids
    // stay the same: empty them, the port permission already held stays.
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capset, &header, data) != 0) {
        error = Reason("cannot give up the capabilities");
        return false;
    }
    if (setuid(0) == 0 || seteuid(0) == 0) {
        error = "root could be taken back after dropping it; refusing to go on";
        return false;
    }
    return true;
}

}  // namespace platform::board
