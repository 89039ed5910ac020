#pragma once

// Runs a GL check in a forked child. Mesa's threads and the leak check at
// exit do not mix, so the child leaves with _exit; its failures are printed
// as they happen and fail the test here. A child that skipped (no OpenGL 3.3
// context) skips the test.

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

inline void in_child(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0) << "cannot fork";
    if (pid == 0) {
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
        const bool skipped = t && t->result()->Skipped();
        _exit(testing::Test::HasFailure() ? 1 : skipped ? 77 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the check ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no OpenGL 3.3 context could be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the frame checks failed (see above)";
}

} // namespace test
