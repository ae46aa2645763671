// SPDX-License-Identifier: MIT
// Kavrel: the player, the painter, start-up, the main window procedure and
// the menu commands share these globals and ids.
#pragma once
#include <cstdint>
#include <cstdio>

#include "flic/decode/fli.h"
#include "flic/decode/frame_surface.h"
#include "host/api/windows.h"

// Menu command ids; the two size ids are also the values of wOperation.
#define IDM_ABOUT 100
#define IDM_OPEN 101
#define IDM_HELPINDEX 102
#define IDM_ACTUAL 201
#define IDM_STRETCH 202
// Beyond the classic menu: two more size modes (also values of wOperation)
// and the view's switches.
#define IDM_DOUBLE 203
#define IDM_TRIPLE 204
#define IDM_KEEPASPECT 205
#define IDM_CORRECTASPECT 206
#define IDM_FULLSCREEN 207

// Commands beyond the classic menu: closing by key, the Play menu, the
// files opened last (IDM_RECENT + 0 to 4).
#define IDM_CLOSE 103
#define IDM_RECENT 110
#define RECENT_FILES 5
#define IDM_PAUSE 301
#define IDM_NEXTFRAME 302
#define IDM_PREVFRAME 303
#define IDM_FIRSTFRAME 304
#define IDM_LASTFRAME 305
#define IDM_CLASSICPACE 311
#define IDM_FILEPACE 312
#define IDM_SLOWER 313
#define IDM_FASTER 314
#define IDM_NEXTFILE 321
#define IDM_PREVFILE 322
#define IDM_SOUND 331

#define PLAY_TIMER 1  // the playback timer's id
#define PLAY_PERIOD 1  // its period in ms

#define FILE_NAME_SIZE 128
#define HELP_PATH_SIZE 128

// Player
extern Fli_fptr fh;
extern int16_t bDIBLoaded;
extern HGLOBAL hDIBInfo;
extern DWORD dwOffBits;
extern int32_t frame;
extern HPALETTE hPalette;
extern HGLOBAL hPalHeader;
extern char achFileName[FILE_NAME_SIZE];
extern char str[255];
// Set when the command line did not fit achFileName: the name is refused.
extern int16_t bNameTooLong;

LPCSTR BaseName(LPCSTR path);
int16_t InitDIB(HWND hWnd);
int16_t ReadDIB(HWND hWnd);
void CleanUp(HWND hWnd);
void DeletePalette();
void MyAdjustWindowSize(HWND hWnd, WORD Width, WORD Height);

// The limits of a picture that plays
#define MAX_PICTURE_SIDE 32767    // window and paint coordinates are signed 16-bit
// What the frame, caption and menu bar add to a client size, the menu bar's
// extra pixel included.
void FrameSize(int32_t *dw, int32_t *dh);
DWORD SurfaceSize(const Fli_head *head);       // the surface block's bytes
BOOL WindowFitsPicture(const Fli_head *head);  // the fitted window keeps inside the coordinates
BOOL PictureFits(const Fli_head *head);        // that, and its surface can be had

// The frame surface at the file's depth (8, 15, 16 or 24)
int SurfaceDepth(const Fli_head *head);
void SurfaceClear(BYTE *block);                 // colour table and pixels; masks kept
UINT SurfaceColours(const BITMAPINFO *header);  // the StretchDIBits usage of its pixels

// Playback control: pause, frame steps, the playback timer's pace
typedef struct tagPLAYCONTROL {
  int16_t bPaused;
  WORD wPace;      // IDM_CLASSICPACE or IDM_FILEPACE
  int16_t nSpeed;  // the pace times 2 to the nSpeed, -3 to 3
  char achPlaying[FILE_NAME_SIZE];  // the file playing, as loaded
} PLAYCONTROL;
extern PLAYCONTROL PlayControl;
#define SLOWEST (-3)
#define FASTEST 3
void StartPlayTimer(HWND hWnd);
void FramePlayTimer(HWND hWnd);
void PlayTitle(HWND hWnd);
void GoToFirstFrame(HWND hWnd);
void StepBack(HWND hWnd);
void GoToLastFrame(HWND hWnd);

// Sound (sound.cpp): a file's sound at its own speed at 1x, the pictures
// following it. SoundFollow starts it at the frame shown when it is to play
// (the playback timer then looks at it every few ms), else stops it; while
// it plays, SoundDue says whether the next picture is due. SoundMark notes
// where each frame read starts, SoundPeriod gives a chunk's ms (0: no sound).
#define SOUND_TICK 10
void SoundLoadSettings();
UINT SoundPeriod();
BOOL SoundPlaying();
void SoundMark();
void SoundFollow();
void SoundStop();
BOOL SoundDue();
void SoundClose();
void SoundCommand(HWND hWnd, WORD id);  // IDM_SOUND
void SoundMenu(HMENU hMenu);

// The keys of the menus: the command of a key pressed in the window (0: none).
WORD KeyCommand(HWND hWnd, WPARAM key);

// The Play menu: the settings read at start-up, the commands of its ids,
// and the menu's check marks and greyed items.
void LoadPlaySettings();
void FrameCommand(HWND hWnd, WORD id);  // IDM_PAUSE to IDM_LASTFRAME
void PaceCommand(HWND hWnd, WORD id);   // IDM_CLASSICPACE to IDM_FASTER
void PlayMenu(HWND hWnd);

// Files: opening with the reason of a failure (the file playing stays), the
// files opened last, drops, and the list that PgDn and PgUp walk.
typedef struct tagFILELIST {
  char **ppNames;
  int32_t nRoom;   // names ppNames has room for
  int32_t nFiles;  // files in the list, 0 without one
  int32_t iFile;   // the one opened last, from 0
  int16_t bShown;  // the title shows the place in the list
} FILELIST;
extern FILELIST FileList;
LPCSTR OpenProblem(LPCSTR name);  // why name cannot play, or NULL
BOOL OpenFile(HWND hWnd, LPCSTR name);
BOOL OpenChosen(HWND hWnd, LPCSTR name);
void LoadRecentFiles();
void RecentMenu(HWND hWnd);
void RememberFile(HWND hWnd, LPCSTR name);
void RecentCommand(HWND hWnd, WORD id);
void FilesDropped(HWND hWnd, HDROP hDrop);
// The list: emptied, and a name added (one too long to play is left out).
// A list of names given together (the command line's, a drop's) shows the
// place in the title from the start and plays its first file that opens.
void ClearList();
void AddToList(LPCSTR name);
BOOL PlayGivenList(HWND hWnd);
void FolderList(LPCSTR name);
void AddFolder(LPCSTR name);  // the folder's animations, in name order
void ListCommand(HWND hWnd, WORD id);  // IDM_NEXTFILE, IDM_PREVFILE
// Names given together: a folder adds its animations, a name that cannot play
// is noted as skipped. The first name skipped and the count of the others go
// into the title (at most room - 1 characters; the length is returned) or,
// when nothing plays, into one message; ClearList and a move in the list
// forget them.
BOOL IsFolder(LPCSTR name);
void AddGiven(LPCSTR name);
void NoteSkipped(LPCSTR name, LPCSTR reason);
void ForgetSkipped();
int SkippedTitle(LPSTR title, int room);
void SaySkipped(HWND hWnd);

// Painting
extern WORD wOperation;
void PAINTDIB(HWND hWnd);
HPALETTE MAKEDIBPALETTE(const BYTE *lpInfo);
HGLOBAL MAKEINDEXHEADER(const BYTE *lpInfo);
void OrderPairs();

// The view: zoom, aspect, fullscreen, fitting to the screen, the empty window
// (view_*.cpp; their own record and geometry in view.h).
// Fits the window for a Width x Height picture where the classic fit does
// not do (zoom, Correct aspect, a picture larger than the screen; while
// fullscreen only a repaint); FALSE leaves it to the classic fit.
BOOL ViewFitWindow(HWND hWnd, WORD Width, WORD Height);
void ViewTitle(LPSTR title);  // appends the scale when the screen made the picture smaller
// Whether a switch of the size mode has the view fit the window again, and
// the window fitted again to the picture in the current mode.
BOOL ViewFittedOtherwise();
void ViewRefit(HWND hWnd);
// Whether the picture is drawn other than at actual size from the top-left
// corner or stretched over the whole client area.
BOOL ViewScaled(HWND hWnd);
// A rectangle of picture coordinates turned into the client pixels showing it.
void ViewMapRect(HWND hWnd, RECT *rc);
void ViewPaint(HWND hWnd, HDC hDC, const PAINTSTRUCT *ps, const BITMAPINFO *lpHeader,
               const BYTE *lpBits);
void ViewPaintEmpty(HWND hWnd);
void ViewDoubleClick(HWND hWnd, LPARAM lParam);
void ViewInitMenu(HMENU hMenu);
void ViewCommand(HWND hWnd, WORD id);  // Keep aspect, Correct aspect, Fullscreen
// The size mode, Keep aspect and Correct aspect as the user last chose them.
void ViewLoadSettings();
void ViewSaveSettings();

// Start-up
extern HINSTANCE hInst;
extern char PathToHelp[HELP_PATH_SIZE];
int16_t WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int16_t nCmdShow);
BOOL InitApplication(HINSTANCE hInstance);
BOOL InitInstance(HINSTANCE hInstance, int16_t nCmdShow);
void CopyCommandLine(LPCSTR lpCmdLine);
void StartCommandLine(HWND hWnd);  // at the window's creation
void BuildHelpPath(HINSTANCE hInstance);

// Program file integrity: 1 when the program file carries its own checksum.
int16_t CheckProgramFile(HINSTANCE hInstance);
// Says on standard error that the program file failed its check.
void ReportChangedProgramFile(HINSTANCE hInstance);

// Window procedure, commands, About box
extern int16_t AboutBoxOpen;
// Whether the playback timer is stopped for minimize or the About box until
// the next activation.
int16_t PlayTimerStopped();
LRESULT MAINWNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT PROCESSMENUCMD(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUT(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// kavrel --help and kavrel --version, the only words that are no file name
// (alone on the command line): the text goes to out. Returns the exit code,
// 1 when the text could not be written, or -1 for any other command line.
int16_t AnswerInfoRequest(int argc, char **argv, FILE *out);

// Resources
extern const RESMODULE resources;
extern const ICONRES icon1;
