// The bare SDL start the start-up benchmark (bench_title) compares with: SDL's
// video and timer, the 640 x 480 window and the fonts library, in a program
// that links nothing else.  It writes its resident memory, a long, to file
// descriptor 3 and ends.
#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdio>
#include <unistd.h>

int main()
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0 || !SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE) ||
        TTF_Init() != 0)
        return 2;
    long pages = 0, resident = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    const long bytes = resident * sysconf(_SC_PAGESIZE);
    if (write(3, &bytes, sizeof bytes) != ssize_t(sizeof bytes))
        return 3;
    _exit(0);
}
