#pragma once
// The application object a widget test runs in, for the test's duration.

#include "platform/ui/Application.h"

struct TAppScope {
  int argc = 1;
  char name[8] = "test";
  char* argv[2] = {name, nullptr};
  plat::TApplication application{argc, argv};
};
