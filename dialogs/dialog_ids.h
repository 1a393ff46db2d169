/* Control ids of the module's two dialogs, shared by the templates in
   ncxp.rc and the code that binds the controls. Plain macros, so that the
   resource compiler reads this file too. The templates themselves are named
   by their texts "IDD_DLGISO" and "IDD_DLGEXPL", never by a number. */
#pragma once

#define IDC_STATIC -1 /* group boxes and static texts */
#define IDC_OK 1     /* ends a dialog with 1 */
#define IDC_CANCEL 2 /* ends a dialog with 2 */

/* "Iso options" */
#define IDC_RELATIVE_IJ 1007
#define IDC_LINE_NUMBERS 1008
#define IDC_DIVISOR 1009
#define IDC_RULE_LIST 1010
#define IDC_RULE_UP 1011
#define IDC_RULE_DOWN 1012
#define IDC_RULE_DELETE 1013
#define IDC_RULE_ADD 1014
#define IDC_START_CODE1 1015 /* 1015 + k: the k-th code of the edit row */
#define IDC_START_CODE2 1016
#define IDC_END_CODE1 1017
#define IDC_END_CODE2 1018
#define IDC_END_CODE3 1019
#define IDC_RULE_COLOR 1020
#define IDC_RULE_BROWSE 1021
#define IDC_DOT1_BROWSE 1022
#define IDC_DOT2_BROWSE 1023
#define IDC_DOT1_CODE 1024
#define IDC_DOT1_RADIUS 1025
#define IDC_DOT1_COLOR 1026
#define IDC_DOT2_CODE 1027
#define IDC_DOT2_RADIUS 1028
#define IDC_DOT2_COLOR 1029

/* "Explode options" */
#define IDC_BY_COUNT 1030
#define IDC_BY_LENGTH 1031
#define IDC_SEGMENT_LENGTH 1032
#define IDC_SEGMENT_COUNT 1033
#define IDC_REMOVE_NODES 1034
#define IDC_TOLERANCE 1035
