// SPDX-FileCopyrightText: 2026 The Brevimo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// brevimo-cli --list-settings: the names -s accepts, for users and for shell completion.
#include <gtest/gtest.h>

#include <string>

#include "settings/Settings.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

namespace brevimo {
namespace {

TEST(ListSettingsCliTest, PrintsEveryNameOneALineAndNothingElse) {
    test::TempDir dir;
    test::CliRunner cli(dir.path());
    std::string expected;
    for (const std::string& name : SettingNames()) expected += name + "\n";

    test::CliResult r = cli.Run({"--list-settings"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");

    // It is an option like the others: a value glued to it is a usage error.
    r = cli.Run({"--list-settings=x"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace brevimo
