// A test fixture that runs each test from inside its temporary directory, so that file
// names and patterns can be short and relative.
#pragma once

#include <filesystem>

#include "support/harness.h"

class in_dir_test : public orvo_test {
  protected:
    void SetUp() override {
        orvo_test::SetUp();
        std::filesystem::current_path(dir.path);
    }
    void TearDown() override {
        std::filesystem::current_path(home);
        orvo_test::TearDown();
    }
    std::filesystem::path home = std::filesystem::current_path();
};
