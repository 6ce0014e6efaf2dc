// A module with data of every kind the loader lays out: initialised, zeroed,
// and a pointer relocated at load (read-only once relocated, under full RELRO).
extern "C" {
__attribute__((visibility("default"))) int initialised = 7;
__attribute__((visibility("default"))) int zeroed;
__attribute__((visibility("default"))) extern int* const relocated = &initialised;
__attribute__((visibility("default"))) int* pointed = &zeroed;
}
