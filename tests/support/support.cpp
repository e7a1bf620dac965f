// The test support library is header-only apart from this anchor.
