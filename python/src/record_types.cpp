#include "record_types.h"

#include <cstdint>
#include <cstring>

namespace pagelore::python {

namespace {

TRecordClasses Classes;

struct TFieldInfo {
  int Index;
  const char* Name;
  bool IsQuad;
};

TFieldsObject* AsFields(PyObject* O) {
  return reinterpret_cast<TFieldsObject*>(O);
}

const TFieldInfo& InfoOf(void* Closure) {
  return *static_cast<const TFieldInfo*>(Closure);
}

int Traverse(PyObject* Self, visitproc visit, void* arg) {
  for (PyObject* f : AsFields(Self)->Fields) Py_VISIT(f);
  // Instances of a heap type hold their type.
  Py_VISIT(Py_TYPE(Self));
  return 0;
}

int Clear(PyObject* Self) {
  for (PyObject*& f : AsFields(Self)->Fields) Py_CLEAR(f);
  return 0;
}

void Dealloc(PyObject* Self) {
  PyTypeObject* type = Py_TYPE(Self);
  PyObject_GC_UnTrack(Self);
  Clear(Self);
  type->tp_free(Self);
  Py_DECREF(type);
}

PyObject* Missing(PyObject* Self, const TFieldInfo& Info) {
  PyErr_Format(PyExc_AttributeError, "'%.100s' object has no attribute '%s'", Py_TYPE(Self)->tp_name, Info.Name);
  return nullptr;
}

PyObject* GetField(PyObject* Self, void* Closure) {
  const TFieldInfo& info = InfoOf(Closure);
  PyObject* v = AsFields(Self)->Fields[info.Index];
  if (!v) return Missing(Self, info);
  Py_INCREF(v);
  return v;
}

// Only the dataclass's own __init__ sets fields (the classes are frozen),
// through object.__setattr__. What it is given may be anything, so the
// record is followed by the garbage collector from then on.
int SetField(PyObject* Self, PyObject* Value, void* Closure) {
  const TFieldInfo& info = InfoOf(Closure);
  TFieldsObject* o = AsFields(Self);
  Py_XINCREF(Value);
  Py_XSETREF(o->Fields[info.Index], Value);
  if (info.IsQuad) o->HasCorners = false;
  if (!PyObject_GC_IsTracked(Self)) PyObject_GC_Track(Self);
  return 0;
}

PyObject* GetQuad(PyObject* Self, void* Closure) {
  const TFieldInfo& info = InfoOf(Closure);
  TFieldsObject* o = AsFields(Self);
  if (!o->Fields[info.Index]) {
    if (!o->HasCorners) return Missing(Self, info);
    // Made once, when first asked for: the same Quad every time after.
    o->Fields[info.Index] = NewQuad(o->Corners);
    if (!o->Fields[info.Index]) return nullptr;
  }
  Py_INCREF(o->Fields[info.Index]);
  return o->Fields[info.Index];
}

// Closure: the quad's field.
PyObject* GetBBox(PyObject* Self, void* Closure) {
  TFieldsObject* o = AsFields(Self);
  if (o->HasCorners) return NewBBox(o->Corners);
  PyObject* quad = GetQuad(Self, Closure);
  if (!quad) return nullptr;
  PyObject* box = PyObject_GetAttrString(quad, "bbox");
  Py_DECREF(quad);
  return box;
}

// A tuple of the class Type (a named tuple) holding Items, whose references it takes.
PyObject* NewNamedTuple(PyTypeObject* Type, PyObject* const* Items, Py_ssize_t N) {
  for (Py_ssize_t i = 0; i < N; ++i) {
    if (!Items[i]) {
      for (Py_ssize_t j = 0; j < N; ++j) Py_XDECREF(Items[j]);
      return nullptr;
    }
  }
#if PY_VERSION_HEX < 0x030E0000
  // What tuple.__new__ does for a subclass, without the iterable between.
  PyObject* t = Type->tp_alloc(Type, N);
  if (t) {
    for (Py_ssize_t i = 0; i < N; ++i) PyTuple_SET_ITEM(t, i, Items[i]);
    // Numbers, and tuples of numbers, close no cycle.
    PyObject_GC_UnTrack(t);
    return t;
  }
  for (Py_ssize_t i = 0; i < N; ++i) Py_DECREF(Items[i]);
  return nullptr;
#else
  // Later tuples keep more than their items (a hash): made the documented way.
  PyObject* items = PyTuple_New(N);
  if (!items) {
    for (Py_ssize_t i = 0; i < N; ++i) Py_DECREF(Items[i]);
    return nullptr;
  }
  for (Py_ssize_t i = 0; i < N; ++i) PyTuple_SET_ITEM(items, i, Items[i]);
  PyObject* args = PyTuple_Pack(1, items);
  Py_DECREF(items);
  if (!args) return nullptr;
  PyObject* t = PyTuple_Type.tp_new(Type, args, nullptr);
  Py_DECREF(args);
  return t;
#endif
}

const TFieldInfo kBlockInfo[] = {{kBlockText, "text", false},
                                 {kBlockFont, "font", false},
                                 {kBlockSize, "size", false},
                                 {kBlockColour, "colour", false},
                                 {kBlockColourText, "colour_text", false},
                                 {kBlockQuad, "quad", true},
                                 {kBlockChars, "chars", false}};
const TFieldInfo kCharInfo[] = {
    {kCharText, "text", false}, {kCharQuad, "quad", true}, {kCharAdvance, "advance", false}};
const TFieldInfo kRecordInfo[] = {{kRecordText, "text", false},
                                  {kRecordFont, "font", false},
                                  {kRecordSize, "size", false},
                                  {kRecordX, "x", false},
                                  {kRecordY, "y", false},
                                  {kRecordColour, "colour", false},
                                  {kRecordColourText, "colour_text", false}};

void* ClosureOf(const TFieldInfo& Info) {
  return const_cast<TFieldInfo*>(&Info);
}

PyGetSetDef FieldDef(const TFieldInfo& Info) {
  return {Info.Name, Info.IsQuad ? GetQuad : GetField, SetField, nullptr, ClosureOf(Info)};
}

const char kBBoxDoc[] = "The upright box around the quad: BBox(x0, y0, x1, y1).";

PyGetSetDef kBlockGetSet[] = {FieldDef(kBlockInfo[0]),
                              FieldDef(kBlockInfo[1]),
                              FieldDef(kBlockInfo[2]),
                              FieldDef(kBlockInfo[3]),
                              FieldDef(kBlockInfo[4]),
                              FieldDef(kBlockInfo[5]),
                              FieldDef(kBlockInfo[6]),
                              {"bbox", GetBBox, nullptr, kBBoxDoc, ClosureOf(kBlockInfo[kBlockQuad])},
                              {}};
PyGetSetDef kCharGetSet[] = {FieldDef(kCharInfo[0]),
                             FieldDef(kCharInfo[1]),
                             FieldDef(kCharInfo[2]),
                             {"bbox", GetBBox, nullptr, kBBoxDoc, ClosureOf(kCharInfo[kCharQuad])},
                             {}};
PyGetSetDef kRecordGetSet[] = {
    FieldDef(kRecordInfo[0]), FieldDef(kRecordInfo[1]), FieldDef(kRecordInfo[2]), FieldDef(kRecordInfo[3]),
    FieldDef(kRecordInfo[4]), FieldDef(kRecordInfo[5]), FieldDef(kRecordInfo[6]), {}};

template <PyGetSetDef* GetSet>
PyType_Slot kSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(Dealloc)},       {Py_tp_traverse, reinterpret_cast<void*>(Traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(Clear)},           {Py_tp_getset, GetSet},
    {Py_tp_new, reinterpret_cast<void*>(PyType_GenericNew)}, {0, nullptr}};

constexpr unsigned kFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
PyType_Spec kBlockSpec = {"pagelore._engine.BlockFields", sizeof(TFieldsObject), 0, kFlags, kSlots<kBlockGetSet>};
PyType_Spec kCharSpec = {"pagelore._engine.CharFields", sizeof(TFieldsObject), 0, kFlags, kSlots<kCharGetSet>};
PyType_Spec kRecordSpec = {"pagelore._engine.RecordFields", sizeof(TFieldsObject), 0, kFlags, kSlots<kRecordGetSet>};

PyTypeObject* BlockFields = nullptr;
PyTypeObject* CharFields = nullptr;
PyTypeObject* RecordFields = nullptr;

// register_record_classes(Point, Quad, BBox, TextBlock, Char, TextRecord)
PyObject* RegisterRecordClasses(PyObject*, PyObject* Args) {
  PyObject* given[6];
  if (!PyArg_ParseTuple(Args, "O!O!O!O!O!O!:register_record_classes", &PyType_Type, &given[0], &PyType_Type, &given[1],
                        &PyType_Type, &given[2], &PyType_Type, &given[3], &PyType_Type, &given[4], &PyType_Type,
                        &given[5]))
    return nullptr;
  PyTypeObject* bases[6] = {&PyTuple_Type, &PyTuple_Type, &PyTuple_Type, BlockFields, CharFields, RecordFields};
  for (int i = 0; i < 6; ++i) {
    if (!PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(given[i]), bases[i])) {
      PyErr_Format(PyExc_TypeError, "register_record_classes: argument %d is not a subclass of %s", i + 1,
                   bases[i]->tp_name);
      return nullptr;
    }
  }
  PyTypeObject** slots[6] = {&Classes.Point,     &Classes.Quad, &Classes.BBox,
                             &Classes.TextBlock, &Classes.Char, &Classes.TextRecord};
  for (int i = 0; i < 6; ++i) {
    Py_INCREF(given[i]);
    Py_XSETREF(*slots[i], reinterpret_cast<PyTypeObject*>(given[i]));
  }
  Py_RETURN_NONE;
}

PyMethodDef kRegister = {"register_record_classes", RegisterRecordClasses, METH_VARARGS,
                         "Names the package's record classes (internal: pagelore._records calls it)."};

bool AddType(PyObject* Module, PyType_Spec& Spec, const char* Name, PyTypeObject*& Out) {
  PyObject* type = PyType_FromSpec(&Spec);
  if (!type) return false;
  Out = reinterpret_cast<PyTypeObject*>(type);
  Py_INCREF(type);  // one for the module, one kept here
  if (PyModule_AddObject(Module, Name, type) < 0) {
    Py_DECREF(type);
    return false;
  }
  return true;
}

}  // namespace

const TRecordClasses& RecordClasses() {
  return Classes;
}

bool RecordClassesKnown() {
  if (Classes.TextRecord) return true;
  PyErr_SetString(PyExc_RuntimeError, "pagelore._records has not named its record classes");
  return false;
}

bool AddRecordTypes(PyObject* Module) {
  if (!AddType(Module, kBlockSpec, "BlockFields", BlockFields) ||
      !AddType(Module, kCharSpec, "CharFields", CharFields) ||
      !AddType(Module, kRecordSpec, "RecordFields", RecordFields))
    return false;
  PyObject* function = PyCFunction_NewEx(&kRegister, nullptr, PyModule_GetNameObject(Module));
  if (!function) return false;
  if (PyModule_AddObject(Module, "register_record_classes", function) < 0) {
    Py_DECREF(function);
    return false;
  }
  return true;
}

TFieldsObject* NewRecord(PyTypeObject* Class) {
  // Never tracked, rather than tracked by tp_alloc and taken off again; the
  // record classes add nothing to the storage (their __slots__ are empty).
  TFieldsObject* o = PyObject_GC_New(TFieldsObject, Class);
  if (!o) return nullptr;
  for (PyObject*& f : o->Fields) f = nullptr;
  o->HasCorners = false;
  return o;
}

PyObject* NewPoint(double X, double Y) {
  PyObject* items[2] = {PyFloat_FromDouble(X), PyFloat_FromDouble(Y)};
  return NewNamedTuple(Classes.Point, items, 2);
}

PyObject* NewQuad(const double* Corners) {
  // Corners share their coordinates (upright text has four values in eight):
  // one float for each value.
  PyObject* numbers[8];
  for (int i = 0; i < 8; ++i) {
    numbers[i] = nullptr;
    for (int j = 0; j < i; ++j) {
      if (numbers[j] && std::memcmp(&Corners[i], &Corners[j], sizeof(double)) == 0) {
        numbers[i] = numbers[j];
        Py_INCREF(numbers[i]);
        break;
      }
    }
    if (!numbers[i]) numbers[i] = PyFloat_FromDouble(Corners[i]);
  }
  PyObject* points[4];
  for (int k = 0; k < 4; ++k) {
    PyObject* xy[2] = {numbers[2 * k], numbers[2 * k + 1]};
    points[k] = NewNamedTuple(Classes.Point, xy, 2);
  }
  return NewNamedTuple(Classes.Quad, points, 4);
}

PyObject* NewBBox(const double* Corners) {
  // As min and max over the corners: the first of equal values.
  double x0 = Corners[0], x1 = Corners[0], y0 = Corners[1], y1 = Corners[1];
  for (int k = 1; k < 4; ++k) {
    const double x = Corners[2 * k], y = Corners[2 * k + 1];
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  PyObject* items[4] = {PyFloat_FromDouble(x0), PyFloat_FromDouble(y0), PyFloat_FromDouble(x1), PyFloat_FromDouble(y1)};
  return NewNamedTuple(Classes.BBox, items, 4);
}

}  // namespace pagelore::python
