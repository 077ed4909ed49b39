// The identifiers (DISPIDs) of the component's members, which its name
// lookup gives for their names. Apart from the object, so that a reader of
// scripts can name commands by them without the component's code.
#pragma once

#include <cstdint>

namespace pkbatch {

enum BatchDispId : int32_t {
  DISPID_LocalName = 1,
  DISPID_Client = 2,
  DISPID_Translate = 1004,
  DISPID_VerifyVersion = 1005,
  DISPID_GetTargetFiles = 1006,
  DISPID_GetBackupFiles = 1007,
  DISPID_GetUndoScript = 1008,
  DISPID_IsWorkstationOnly = 1009,
  DISPID_QueryUser = 1010,
  DISPID_MinimumDiskSpace = 1011,
  DISPID_VerifyFileDateTime = 1012,
  DISPID_GlobalVariablePrompt = 1013,
  DISPID_DiscoveryVariable = 1014,
  DISPID_FindDirectory = 1015,
  DISPID_FindDrive = 1016,
  DISPID_GetFileInfo = 1017,
  DISPID_GetRegistryInfo = 1018,
  DISPID_IsDiskSpace = 1019,
  DISPID_PromptUser = 1020,
  DISPID_GetDriveTypeString = 1021,
  DISPID_FindDriveWithDiskSpace = 1022,
  DISPID_GetCommandType = 1023,
  DISPID_LogInformation = 1024,
  DISPID_LogWarning = 1025,
  DISPID_LogError = 1026,
};

}  // namespace pkbatch
