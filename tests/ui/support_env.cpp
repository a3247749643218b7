// The shared test set-up, compiled into the ui tests too.
#include "core/support_env.cpp"
