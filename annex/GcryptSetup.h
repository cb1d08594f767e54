#pragma once
// libgcrypt must be initialised once per process before any cipher, digest or random call.

/// Initialises libgcrypt on first call (thread-safe); later calls do nothing.
void EnsureGcryptReady();
