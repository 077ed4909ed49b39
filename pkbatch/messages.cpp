#include "pkbatch/messages.h"

namespace pkbatch {
namespace {

struct Entry {
  int id;
  const char* text;
};

constexpr Entry kStrings[] = {
    {902, "The distribution was cancelled by the user"},
    {903, "The distribution has been postponed by the user"},
    {1001, "Unable to find source file %s"},
    {1002, "Unable to locate requested file %s"},
    {1003, "The file is invalid %s"},
    {1004, "Unable to create destination file %s"},
    {1005, "Unable to open source file %s"},
    {1006, "Unable to read source file %s"},
    {1007, "Error writing target file %s"},
    {1008, "Error reading source file %s"},
    {1009, "Error closing source file %s"},
    {1010, "Error closing target file %s"},
    {1011, "There is a syntax error in the following command: %s"},
    {1012, "An unknown error has occurred."},
    {1013, "This function is not supported at this time."},
    {1014, "Script command cannot be performed on a Directory Node."},
    {1015, "Unable to map %s to a network drive."},
    {1016, "The script could not be translated."},
    {1020, "Copy failed. %s"},
    {1021, "Unable to make directory. %s"},
    {1022, "Unable to expand archive file. %s"},
    {1023, "Unable to remove requested file. %s"},
    {1030, "Not enough disk space on the destination node"},
    {1031, "The file at the destination node was more recent then the date/time specified"},
    {1032, "Unable to get disk space information.  \"%s\" does not contain a valid drive "
           "specification."},
    {1033, "Unable to get disk space information.  Drive %s could not be accessed."},
    {1034, "Invalid drive specified for disk space requirement test.  Drive %s is a CD-ROM "
           "drive."},
    {1040, "Variable ( %s ) is undefined."},
    {1041, "Section %s not found in .INI file"},
    {1042, "The run= and load= in WIN.INI must be 127 characters or less."},
    {1044, "The specified group, %s, could not be located."},
    {1045, "The specified group, %s, could not be created."},
    {1046, "Playback hook is not initialized."},
    {1047, "Not enough memory."},
    {1048, "Unable to initialize playback hook."},
    {1049, "Unable to find the window '%s' on workstation."},
    // Command-line templates for other components of the suite, and the
    // transport options.
    {2000, "OLE_OA1, SystemEditor, WriteLine, 1.00.00, , "},
    {2001, "OLE_OA1, SystemEditor, WinExec, 1.00.00, , "},
    {2002, "OLE_OA1, SystemEditor, INI_MakeSection, 1.00.00, , "},
    {2003, "OLE_OA1, SystemEditor, INI_ReplaceLine, 1.00.00, , "},
    {2004, "OLE_OA1, SystemEditor, CreateFile, 1.00.00, , "},
    {2005, "OLE_OA1, FileService, CopyFile, 1.00.00, , "},
    {2006, "OLE_OA1, FileService, DeleteFile, 1.00.00, , "},
    {2007, "OLE_OA1, SystemEditor, AddGroup, 1.00.00, , "},
    {2008, "OLE_OA1, SystemEditor, AddItem, 1.00.00, , "},
    {2009, "-T COMS -T DosLink -T Local -T NetBIOS -T TELNET -T Trace -T TTY"},
    // The prompt dialogs: the caption of PromptUser's message boxes, and the
    // messages of the input rules.
    {3000, "Palimar Package Distribution"},
    {3001, "Invalid Character Entered"},
    {3002, "Only alphabetic characters are permitted!"},
    {3003, "Only numeric characters are permitted!"},
    {3004, "Character cannot be used in a directory specification!"},
    {3005, "Only %d characters are allowed for a subdirectory!"},
    {3006, "Illegal use of backslash!"},
    {3007, "Illegal use of colon!"},
    {3008, "A miximum of %d characters are allowed for a directory specification!"},
};

}  // namespace

const char* LoadMessageText(int id) {
  for (const Entry& entry : kStrings) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}

}  // namespace pkbatch
