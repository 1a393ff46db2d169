/* Puts HKEY_CURRENT_USER of a wine prefix back to the keys it had when it
 * was new, between two scenario runs, in one process:
 *
 *   registry_reset list FILE    writes the keys directly below HKCU and
 *                               below HKCU\Software, one a line
 *   registry_reset reset FILE   deletes, with everything below them, the
 *                               keys at those two levels that FILE doesn't
 *                               list, and names each on stdout
 *
 * Exit status 0, or 1 when a key can't be read or deleted (said on stderr).
 * Key names compare without regard to case, as the registry does. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#define MAX_KEYS 4096
#define MAX_KEY_NAME 256 /* the registry's limit: 255 characters and the NUL */
#define MAX_NAME 512     /* "Software\" and a key name */

typedef struct {
  int count;
  char names[MAX_KEYS][MAX_NAME];
} KeyList;

static const char* const roots[] = {"", "Software"};

static KeyList current, clean;

/* Appends the subkeys of root (below HKCU) to list, as "root\name". False
 * when the key can't be read whole, or holds more keys than a list. */
static int ListRoot(const char* root, KeyList* list) {
  HKEY key;
  char name[MAX_KEY_NAME];
  DWORD index, length;
  LONG status = ERROR_SUCCESS;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, root, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  for (index = 0; list->count < MAX_KEYS; ++index) {
    length = sizeof name;
    status = RegEnumKeyExA(key, index, name, &length, NULL, NULL, NULL, NULL);
    if (status != ERROR_SUCCESS) break;
    snprintf(list->names[list->count++], MAX_NAME, "%s%s%s", root, *root ? "\\" : "", name);
  }
  RegCloseKey(key);
  return status == ERROR_NO_MORE_ITEMS;
}

static int ListAll(KeyList* list) {
  size_t i;
  list->count = 0;
  for (i = 0; i < sizeof roots / sizeof roots[0]; ++i) {
    if (!ListRoot(roots[i], list)) {
      fprintf(stderr, "registry_reset: cannot read HKCU\\%s\n", roots[i]);
      return 0;
    }
  }
  return 1;
}

static int ReadList(const char* path, KeyList* list) {
  FILE* file = fopen(path, "r");
  char line[MAX_NAME];
  if (!file) {
    fprintf(stderr, "registry_reset: cannot read %s\n", path);
    return 0;
  }
  list->count = 0;
  while (list->count < MAX_KEYS && fgets(line, sizeof line, file)) {
    line[strcspn(line, "\r\n")] = '\0';
    if (*line) snprintf(list->names[list->count++], MAX_NAME, "%s", line);
  }
  fclose(file);
  return 1;
}

static int WriteList(const char* path, const KeyList* list) {
  FILE* file = fopen(path, "w");
  int i;
  if (!file) {
    fprintf(stderr, "registry_reset: cannot write %s\n", path);
    return 0;
  }
  for (i = 0; i < list->count; ++i) fprintf(file, "%s\n", list->names[i]);
  return fclose(file) == 0;
}

static int Listed(const KeyList* list, const char* name) {
  int i;
  for (i = 0; i < list->count; ++i) {
    if (_stricmp(list->names[i], name) == 0) return 1;
  }
  return 0;
}

static int Reset(const char* path) {
  int i, ok = 1;
  if (!ReadList(path, &clean) || !ListAll(&current)) return 0;
  for (i = 0; i < current.count; ++i) {
    const char* name = current.names[i];
    if (Listed(&clean, name)) continue;
    if (RegDeleteTreeA(HKEY_CURRENT_USER, name) != ERROR_SUCCESS) {
      fprintf(stderr, "registry_reset: cannot delete HKCU\\%s\n", name);
      ok = 0;
      continue;
    }
    printf("deleted HKCU\\%s\n", name);
  }
  return ok;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "list") == 0) {
    return ListAll(&current) && WriteList(argv[2], &current) ? 0 : 1;
  }
  if (argc == 3 && strcmp(argv[1], "reset") == 0) return Reset(argv[2]) ? 0 : 1;
  fputs("usage: registry_reset list|reset FILE\n", stderr);
  return 2;
}
