// The storage under the package's record classes (TextBlock, Char,
// TextRecord): their fields as Python objects at fixed places, and a quad
// kept as its eight numbers until it is asked for, so that a page's words
// cost one object each (and their texts) rather than a dozen.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace pagelore::python {

struct TFieldsObject {
  PyObject ob_base;
  PyObject* Fields[7];
  // P1, P2, P3 and P4, x then y: the quad, while Fields holds none.
  double Corners[8];
  bool HasCorners;
};

// Where each class keeps its fields (their order is the dataclass's).
enum TBlockField : int { kBlockText, kBlockFont, kBlockSize, kBlockColour, kBlockColourText, kBlockQuad, kBlockChars };
enum TCharField : int { kCharText, kCharQuad, kCharAdvance };
enum TRecordField : int { kRecordText, kRecordFont, kRecordSize, kRecordX, kRecordY, kRecordColour, kRecordColourText };

// The package's classes, which _records.py hands over once they exist.
struct TRecordClasses {
  PyTypeObject* Point = nullptr;
  PyTypeObject* Quad = nullptr;
  PyTypeObject* BBox = nullptr;
  PyTypeObject* TextBlock = nullptr;
  PyTypeObject* Char = nullptr;
  PyTypeObject* TextRecord = nullptr;
};
const TRecordClasses& RecordClasses();

// Adds BlockFields, CharFields and RecordFields (the bases of the record
// classes) and register_record_classes to Module; false with an exception set.
bool AddRecordTypes(PyObject* Module);

// An instance of Class (a record class) with no field set, not followed by
// the garbage collector: it is filled only with texts, numbers and tuples of
// them, which can close no cycle. Null with an exception set.
TFieldsObject* NewRecord(PyTypeObject* Class);
// Class's instances are made only while RecordClasses() knows them all.
bool RecordClassesKnown();

// A Point, a Quad or a BBox of numbers (new references, null on failure).
PyObject* NewPoint(double X, double Y);
PyObject* NewQuad(const double* Corners);
PyObject* NewBBox(const double* Corners);

}  // namespace pagelore::python
