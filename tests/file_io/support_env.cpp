// The shared test set-up.
#include "core/support_env.cpp"
