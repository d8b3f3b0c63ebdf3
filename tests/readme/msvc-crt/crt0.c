/* The start of a console program as Visual C++'s runtime makes it, through
 * msvcrt.dll: the arguments from __getmainargs, main's result to exit. */
int main(int argc, char** argv);
__declspec(dllimport) int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int glob,
                                                int* startup);
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int status);

void mainCRTStartup(void) {
  int argc = 0;
  char** argv = 0;
  char** env = 0;
  int startup = 0;
  __getmainargs(&argc, &argv, &env, 0, &startup);
  exit(main(argc, argv));
}
