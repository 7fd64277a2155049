// The accessible objects as GObject types: four AtkObject subclasses whose
// ATK methods and interfaces (component, action, window) hand every question
// to the tree that made the object. What an answer is, the tree decides
// (AtkBridge.cpp); this is only the glue that GObject's type system needs.
#pragma once

#include <string>

#include "menu/Mains.h"
#include "ui/fltk/AtkApi.h"

namespace brenvale::atk {

class Tree;

// One accessible object's place in the tree.
struct Node {
  enum class Kind { Application, Frame, Menu, Entry, Dialog, DialogText, DialogButton, Description };
  Tree* tree = nullptr;
  Kind kind = Kind::Application;
  LabelId label = 0;  // Entry
  int index = 0;      // among its parent's children
  AtkObject* object = nullptr;
};

// What the objects answer; the object's node says which one asks.
class Tree {
 public:
  virtual int ChildCount(const Node& n) const = 0;
  virtual AtkObject* Child(const Node& n, int i) const = 0;
  virtual AtkStateSet* States(const Node& n) const = 0;
  virtual bool Extents(const Node& n, AtkCoordType coords, int& x, int& y, int& w,
                       int& h) const = 0;
  virtual bool Focus(const Node& n) = 0;
  virtual bool Click(const Node& n) = 0;
  // A label's text as it shows (UTF-8), lines broken at LF.
  virtual std::string TextOf(const Node& n) const = 0;
  // What a button's action does, in the menu's language.
  virtual const std::string& ActionDescription(const Node& n) = 0;
  // The locale the object reads in (as setlocale names one).
  virtual const std::string& Locale() const = 0;
  // A client asked a question of the tree (its children or states).
  virtual void Asked() = 0;

 protected:
  ~Tree() = default;
};

// The application; windows (frame and dialog); plain texts and containers
// (the menu, a title label); labels whose text a reader can walk (the box's
// text, the description); buttons (entries and OK), the only ones with an
// action.
enum class Type { Application, Window, Text, Label, Button };

// A new object of `type` for `n`, which it answers for through `tree` until
// Release; `parent` may be nullptr.
void Make(Tree& tree, Type type, Node& n, const Node* parent, AtkRole role, const std::string& name,
          const std::string& description);
// The node lets go of its object; a reference the bridge still holds answers
// as a defunct object.
void Release(Node& n);

}  // namespace brenvale::atk
