#pragma once

// Runs a piece of a test in a forked child, for what must not change the test program
// itself: a lower file-size limit, another user's identity, a signal that ends the
// process. The child sends back the text its work returns.

#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#ifdef Q_OS_UNIX
#include <csignal>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tovalune::testing {

#ifdef Q_OS_UNIX

// The text `work` returned in a forked child, or why the child did not end normally
// ("ended by signal 25").
inline std::string inChildProcess(const std::function<QString()>& work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const QByteArray said = work().toUtf8();
        const bool sent = ::write(pipeEnds[1], said.constData(),
                                  static_cast<std::size_t>(said.size())) == said.size();
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return "fork failed";
    }
    std::string said;
    char buffer[1024];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "exited with status " + std::to_string(status);
    return said;
}

// The text `work` returned when run by a user without root's rights: the test itself
// when it is not root, otherwise a child that has become the unprivileged user 65534
// (root passes every permission check, so a file of mode 0000 would not stop it).
// Nothing when root may not change its identity here (a container without the right).
inline std::optional<std::string> asOrdinaryUser(const std::function<QString()>& work)
{
    if (::geteuid() != 0)
        return work().toStdString();
    static const QString kNoOtherUser = QStringLiteral("\x01no other user");
    std::string said = inChildProcess([&work] {
        constexpr uid_t kNobody = 65534;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return kNoOtherUser;
        return work();
    });
    if (said == kNoOtherUser.toStdString())
        return std::nullopt;
    return said;
}

#endif

} // namespace tovalune::testing
