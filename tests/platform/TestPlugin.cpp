// A tiny plug-in for the DynamicLibrary tests: one C export and one C++
// export that is found only by its mangled name.
extern "C" int riffbox_test_answer() { return 42; }

int TestPluginTwice(int value) { return 2 * value; }
