/*
 * Hosts the game on a Java VM through JNI. acquire_vm finds or creates the process's one VM and
 * registers the native method through which Java sends messages; a bridge then creates Java
 * objects, and calls on them attach the current thread and work inside a local frame. Messages
 * from Java take the opposite path, through native_send to the slot of the newest live bridge. The
 * VM belongs to the process, not to a bridge, so it outlives bridges and is reused by later ones.
 */
#include "engine/host/jni_host.h"

#include "engine/log.h"

#if RW_HOST_HAVE_JNI

#include <dlfcn.h>
#include <jni.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "engine/host/host_message_slot.h"
#include "engine/utf8.h"

namespace rw {
namespace {

using CreateJavaVmFn = jint(JNICALL*)(JavaVM**, void**, void*);
using GetCreatedJavaVmsFn = jint(JNICALL*)(JavaVM**, jsize, jsize*);

constexpr jint kJniVersion = JNI_VERSION_1_6;

// ---- text: the game speaks UTF-8, Java UTF-16 (its "modified UTF-8" differs
// from UTF-8 outside the BMP, so NewStringUTF is not used).

std::u16string utf8_to_utf16(std::string_view in) {
  std::u16string out;
  // Enough for valid UTF-8: sequences of one to three bytes give one UTF-16 unit, and four bytes
  // give two.
  out.reserve(in.size());
  // The loop has no step of its own because utf8::next moves i past the bytes it decodes.
  for (size_t i = 0; i < in.size();) {
    char32_t cp = utf8::next(in, i);
    if (cp >= 0x10000) {
      // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, whose upper
      // bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// A lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(const char16_t* in, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = in[i];
    // Two units are joined only when a high surrogate is followed by a low one; the length test
    // comes before in[i + 1] is read. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600, and
    // the extra ++i skips the second half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    }
    utf8::append(out, cp);
  }
  return out;
}

jstring to_java(JNIEnv* env, std::string_view text) {
  const std::u16string wide = utf8_to_utf16(text);
  // The length is passed explicitly, so a zero character inside the text does not end it. A null
  // result comes with a pending Java exception, which the caller has to take.
  return env->NewString(reinterpret_cast<const jchar*>(wide.data()), static_cast<jsize>(wide.size()));
}

// A null Java string reads as the empty text.
std::string from_java(JNIEnv* env, jstring text) {
  if (!text) return {};
  const jsize n = env->GetStringLength(text);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  // Copies into our own buffer, so there is no pinned Java memory to release afterwards.
  env->GetStringRegion(text, 0, n, reinterpret_cast<jchar*>(wide.data()));
  return utf16_to_utf8(wide.data(), wide.size());
}

// Threads attached here (any thread but one already known to the VM) are
// detached when they end; the VM keeps a record of every attached thread.
struct AttachedThread {
  JavaVM* vm = nullptr;
  ~AttachedThread() {
    if (vm) vm->DetachCurrentThread();
  }
};

JNIEnv* attach(JavaVM* vm) {
  JNIEnv* env = nullptr;
  // A thread the VM already knows returns here and is never marked for detaching, which matters
  // for Java's own threads: they must not be detached from under their Java frames.
  const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
  if (state == JNI_OK) return env;
  if (state != JNI_EDETACHED) return nullptr;
  JavaVMAttachArgs args{kJniVersion, const_cast<char*>("roadworks-native"), nullptr};
  if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
  // Constructed only when control first gets here, so only threads attached by this function run
  // the detaching destructor at their end.
  thread_local AttachedThread attached;
  attached.vm = vm;
  return env;
}

// Native threads never return to Java, so their local references would pile up
// until detach; every entry point works inside a frame of its own.
class LocalFrame {
 public:
  // PushLocalFrame returns 0 on success; on failure it leaves an OutOfMemoryError pending, so
  // callers test ok() and take the exception. The 16 is the room asked for, not a hard limit.
  explicit LocalFrame(JNIEnv* env) : env_(env), pushed_(env->PushLocalFrame(16) == 0) {}
  ~LocalFrame() {
    // Popping without a successful push would free a frame that belongs to someone else. The null
    // argument means no reference is carried out.
    if (pushed_) env_->PopLocalFrame(nullptr);
  }
  bool ok() const { return pushed_; }

 private:
  JNIEnv* env_;
  bool pushed_;
};

// Clears a pending Java exception and returns its toString(), or "" if none.
std::string take_exception(JNIEnv* env) {
  jthrowable thrown = env->ExceptionOccurred();
  if (!thrown) return {};
  // Must come before the calls below, since JNI forbids most functions while an exception is
  // pending. The reference in thrown stays valid after clearing.
  env->ExceptionClear();
  std::string text = "Java exception";
  jclass cls = env->GetObjectClass(thrown);
  jmethodID to_string = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
  if (to_string) {
    auto described = static_cast<jstring>(env->CallObjectMethod(thrown, to_string));
    // toString() may itself throw or return null; the general text then stays, and the clear below
    // removes the second exception.
    if (!env->ExceptionCheck() && described) text = from_java(env, described);
  }
  env->ExceptionClear();
  return text;
}

// Appends the pending exception's text to what and leaves no exception behind, so error paths can
// report and return in one step.
std::string with_exception(std::string what, JNIEnv* env) {
  const std::string thrown = take_exception(env);
  if (!thrown.empty()) what += ": " + thrown;
  return what;
}

// ---- messages from Java: GameBridge.send(objectName, operation, text).

std::mutex& slot_mutex() {
  // A function-local static is built on first use, which keeps it independent of the
  // initialization order of other source files.
  static std::mutex m;
  return m;
}
std::shared_ptr<HostMessageSlot>& active_slot() {
  static std::shared_ptr<HostMessageSlot> slot;
  return slot;
}

void JNICALL native_send(JNIEnv* env, jclass, jstring object_name, jstring operation,
                         jstring text) {
  // Nothing may unwind into the VM.
  try {
    // The pointer is copied under the lock and used after it is released. The copy keeps the slot
    // alive if its bridge is destroyed meanwhile, and creating or destroying a bridge does not
    // have to wait on slot_mutex for a running sink.
    std::shared_ptr<HostMessageSlot> slot;
    {
      std::lock_guard lock(slot_mutex());
      slot = active_slot();
    }
    std::string object = from_java(env, object_name);
    std::string op = from_java(env, operation);
    // object and op are passed as copies because the log line below still needs them.
    if (!slot || !slot->send(object, op, from_java(env, text))) {
      log_warning("host bridge: message " + object + "." + op + " from the host dropped, no receiver");
    }
  } catch (const std::exception& e) {
    log_error(std::string("host bridge: message from the host failed: ") + e.what());
  } catch (...) {
    log_error("host bridge: message from the host failed");
  }
}

// ---- the process's one Java VM.

bool is_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string executable_dir() {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string{} : path.substr(0, slash);
}

std::string find_bridge_classes(const HostOptions& options) {
  // A path given by the caller is used unchecked and may be a folder, while the default candidates
  // must be regular files and the first one found wins.
  if (!options.bridge_classes.empty()) return options.bridge_classes;
  std::vector<std::string> candidates;
  if (const std::string dir = executable_dir(); !dir.empty()) {
    candidates.push_back(dir + "/roadworks-bridge.jar");
    candidates.push_back(dir + "/java/roadworks-bridge.jar");
    candidates.push_back(dir + "/../share/roadworks/roadworks-bridge.jar");  // installed
  }
#ifdef RW_HOST_BUILD_BRIDGE_JAR
  candidates.push_back(RW_HOST_BUILD_BRIDGE_JAR);
#endif
  for (const auto& c : candidates)
    if (is_file(c)) return c;
  return {};
}

std::vector<std::string> java_home_candidates(const HostOptions& options) {
  // A caller's list replaces the defaults instead of being put in front of them.
  if (!options.java_homes.empty()) return options.java_homes;
  std::vector<std::string> homes;
  // A variable that is set but empty counts as unset; otherwise the search would start at
  // /lib/server.
  if (const char* env = std::getenv("JAVA_HOME"); env && *env) homes.emplace_back(env);
  homes.emplace_back("/usr/lib/jvm/default-java");
#ifdef RW_HOST_BUILD_JAVA_HOME
  homes.emplace_back(RW_HOST_BUILD_JAVA_HOME);
#endif
  return homes;
}

// Process-wide VM state, read and changed only with mutex held. vm is never reset once it is set.
struct JavaRuntime {
  std::mutex mutex;
  JavaVM* vm = nullptr;
  std::string failure;  // the VM can be created once per process: its failure stays
  bool natives_done = false;
};

JavaRuntime& runtime() {
  static JavaRuntime r;
  return r;
}

JavaVM* existing_vm(GetCreatedJavaVmsFn get_created) {
  // The pointer comes from dlsym and is null when the symbol is not loaded.
  if (!get_created) return nullptr;
  JavaVM* vm = nullptr;
  jsize count = 0;
  // JNI_OK alone is not enough: the call also succeeds with a count of 0 when no VM exists yet.
  if (get_created(&vm, 1, &count) == JNI_OK && count > 0) return vm;
  return nullptr;
}

// `attempted` tells that JNI_CreateJavaVM ran: its failure cannot be retried.
JavaVM* create_vm(const HostOptions& options, std::string& error, bool& attempted) {
  std::vector<std::string> tried;
  void* library = nullptr;
  for (const auto& home : java_home_candidates(options)) {
    const std::string path = home + "/lib/server/libjvm.so";
    if (!exists(path)) {
      tried.push_back(path);
      continue;
    }
    // RTLD_GLOBAL lets the dlsym(RTLD_DEFAULT) lookup in acquire_vm see the library. The handle is
    // kept open because the VM's code runs from it.
    library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library) break;
    const char* why = ::dlerror();
    // A library that exists but does not load only adds its reason to the list, and the next Java
    // home gets its turn.
    tried.push_back(path + " (" + (why ? why : "cannot load") + ")");
  }
  if (!library) {
    error = "no libjvm.so found; tried";
    for (const auto& t : tried) error += " " + t;
    if (tried.empty()) error += " nothing";
    return nullptr;
  }
  // Asked again on this handle, since a library loaded earlier with local visibility is not found
  // through RTLD_DEFAULT.
  if (JavaVM* vm = existing_vm(
          reinterpret_cast<GetCreatedJavaVmsFn>(::dlsym(library, "JNI_GetCreatedJavaVMs")))) {
    return vm;
  }
  auto create = reinterpret_cast<CreateJavaVmFn>(::dlsym(library, "JNI_CreateJavaVM"));
  if (!create) {
    error = "libjvm.so has no JNI_CreateJavaVM";
    return nullptr;
  }

  std::string class_path = find_bridge_classes(options);
  if (class_path.empty()) {
    log_warning(std::string("host bridge: the bridge classes (roadworks-bridge.jar) were not found; ") +
                "messages from the host are off");
  }
  if (const char* env = std::getenv("CLASSPATH"); env && *env) {
    // The bridge classes go first, so they win over classes of the same name in CLASSPATH.
    if (!class_path.empty()) class_path += ':';
    class_path += env;
  }
  std::vector<std::string> texts = {"-Djava.class.path=" + class_path,
                                    "-Xrs"};  // leave SIGINT/SIGTERM to the game
  texts.insert(texts.end(), options.jvm_options.begin(), options.jvm_options.end());
  // The options point into the strings of texts, so texts must not change or go away until create
  // returns.
  std::vector<JavaVMOption> vm_options(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    vm_options[i].optionString = texts[i].data();
    vm_options[i].extraInfo = nullptr;
  }
  JavaVMInitArgs args{};
  args.version = kJniVersion;
  args.nOptions = static_cast<jint>(vm_options.size());
  args.options = vm_options.data();
  // An unknown entry in jvm_options makes the creation fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  // The returns above leave this false, so a missing library or symbol does not block a later try
  // with other options.
  attempted = true;
  // On success the calling thread is already attached as the VM's main thread, so attach() finds
  // its environment at once and will not detach it.
  const jint result = create(&vm, reinterpret_cast<void**>(&env), &args);
  if (result != JNI_OK || !vm) {
    error = "JNI_CreateJavaVM failed with code " + std::to_string(result);
    return nullptr;
  }
  return vm;
}

void register_natives(JavaVM* vm) {
  JNIEnv* env = attach(vm);
  if (!env) return;
  LocalFrame frame(env);
  std::string name = kGameBridgeClass;
  // FindClass expects slashes: "a.b.C" becomes "a/b/C".
  for (char& c : name)
    if (c == '.') c = '/';
  jclass cls = env->FindClass(name.c_str());
  if (!cls) {
    // Only a warning, because objects can be created and called without the bridge class; just the
    // direction from Java to the game is lost.
    log_warning(with_exception(std::string("host bridge: ") + kGameBridgeClass +
                                   " not on the class path; messages from the host are off",
                               env));
    return;
  }
  // The descriptor means three String parameters and no result. It has to agree with both the Java
  // declaration and the parameters of native_send, or registration fails or the arguments are
  // misread.
  JNINativeMethod method{const_cast<char*>("send"),
                         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                         reinterpret_cast<void*>(&native_send)};
  if (env->RegisterNatives(cls, &method, 1) != JNI_OK) {
    log_warning(with_exception(std::string("host bridge: cannot register ") + kGameBridgeClass +
                                   ".send",
                               env));
  }
}

JavaVM* acquire_vm(const HostOptions& options, std::string& error) {
  JavaRuntime& r = runtime();
  // Held through the whole creation, so two threads cannot both try to make the VM; the second
  // waits and gets the first one's result.
  std::lock_guard lock(r.mutex);
  if (!r.vm && r.failure.empty()) {
    // A VM already in the process (an Android app, or one loaded by someone else).
    r.vm = existing_vm(
        reinterpret_cast<GetCreatedJavaVmsFn>(::dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs")));
    if (!r.vm) {
      bool attempted = false;
      r.vm = create_vm(options, error, attempted);
      // Remembered only when JNI_CreateJavaVM really ran. If no libjvm.so was found, failure stays
      // empty and the next call searches again.
      if (!r.vm && attempted) r.failure = error;
    }
    if (r.vm && !r.natives_done) {
      register_natives(r.vm);
      // Set whatever the outcome, so registration is tried once per process and its warning is not
      // repeated for each bridge.
      r.natives_done = true;
    }
  }
  if (!r.vm && !r.failure.empty()) error = r.failure;
  return r.vm;
}

// ---- objects and the bridge.

class JniHostObject : public HostObject {
 public:
  // Takes ownership of both global references and releases them in the destructor.
  JniHostObject(JavaVM* vm, jclass cls, jobject object, std::string class_name)
      : vm_(vm), class_(cls), object_(object), class_name_(std::move(class_name)) {}

  ~JniHostObject() override {
    if (JNIEnv* env = attach(vm_)) {
      env->DeleteGlobalRef(object_);
      env->DeleteGlobalRef(class_);
    }
  }

  void invoke(std::string_view method, std::string_view text) override {
    const std::string what = "host bridge: " + class_name_ + "." + std::string(method) + "(String)";
    JNIEnv* env = attach(vm_);
    if (!env) {
      log_error(what + " failed: this thread cannot attach to the Java VM");
      return;
    }
    // Declared before any local reference is made, so every return below frees them.
    LocalFrame frame(env);
    if (!frame.ok()) {
      log_error(with_exception(what + " failed: out of local references", env));
      return;
    }
    const std::string name(method);
    // Looked up on each call with the exact signature, so a method taking other parameters or
    // returning a value counts as not found. The copy in name provides the terminating zero that a
    // string_view lacks.
    jmethodID id = env->GetMethodID(class_, name.c_str(), "(Ljava/lang/String;)V");
    if (!id) {
      log_error(with_exception(what + " not found", env));
      return;
    }
    jstring argument = to_java(env, text);
    if (!argument) {
      log_error(with_exception(what + " failed: cannot make its text", env));
      return;
    }
    env->CallVoidMethod(object_, id, argument);
    // The exception must be taken here, or it would still be pending at this thread's next JNI
    // call.
    if (env->ExceptionCheck()) log_error(with_exception(what + " threw", env));
  }

 private:
  JavaVM* vm_;
  jclass class_;    // global reference
  jobject object_;  // global reference
  std::string class_name_;
};

class JniHostBridge : public HostBridge {
 public:
  explicit JniHostBridge(JavaVM* vm) : vm_(vm), slot_(std::make_shared<HostMessageSlot>()) {
    std::lock_guard lock(slot_mutex());
    // The newest bridge takes over messages from Java; an older one still alive no longer receives
    // them.
    active_slot() = slot_;
  }
  ~JniHostBridge() override {
    std::lock_guard lock(slot_mutex());
    // If bridge B was made after A, destroying A must leave B's slot in place, hence the
    // comparison.
    if (active_slot() == slot_) active_slot().reset();
  }

  std::unique_ptr<HostObject> create_object(std::string_view java_class,
                                            std::string& error) override {
    const std::string class_name(java_class);
    JNIEnv* env = attach(vm_);
    if (!env) {
      error = "this thread cannot attach to the Java VM";
      return nullptr;
    }
    LocalFrame frame(env);
    if (!frame.ok()) {
      error = with_exception("out of local references", env);
      return nullptr;
    }
    std::string path = class_name;
    for (char& c : path)
      if (c == '.') c = '/';
    // With no Java method on the stack, FindClass uses the system class loader, so in a VM made
    // here the class path built by create_vm decides what is found.
    jclass cls = env->FindClass(path.c_str());
    if (!cls) {
      error = with_exception("class not found: " + class_name, env);
      return nullptr;
    }
    jmethodID constructor = env->GetMethodID(cls, "<init>", "()V");
    if (!constructor) {
      error = with_exception(class_name + " has no constructor without arguments", env);
      return nullptr;
    }
    jobject object = env->NewObject(cls, constructor);
    if (!object || env->ExceptionCheck()) {
      error = with_exception("cannot construct " + class_name, env);
      return nullptr;
    }
    // cls and object are local references that die with the frame at return; the global ones stay
    // valid across calls and threads.
    auto global_class = static_cast<jclass>(env->NewGlobalRef(cls));
    jobject global_object = env->NewGlobalRef(object);
    if (!global_class || !global_object) {
      // Either reference may be the one that failed, so the other is given back before returning.
      if (global_class) env->DeleteGlobalRef(global_class);
      if (global_object) env->DeleteGlobalRef(global_object);
      error = with_exception("out of global references for " + class_name, env);
      return nullptr;
    }
    return std::make_unique<JniHostObject>(vm_, global_class, global_object, class_name);
  }

  void set_message_sink(HostMessageSink sink) override { slot_->set(std::move(sink)); }
  std::string_view backend_name() const override { return "jni"; }

 private:
  JavaVM* vm_;
  std::shared_ptr<HostMessageSlot> slot_;
};

}  // namespace

std::unique_ptr<HostBridge> make_jni_host_bridge(const HostOptions& options, std::string& error) {
  JavaVM* vm = acquire_vm(options, error);
  if (!vm) return nullptr;
  return std::make_unique<JniHostBridge>(vm);
}

void* current_java_vm() {
  JavaRuntime& r = runtime();
  // Shares the mutex with acquire_vm, so a call made during VM creation waits for the outcome
  // instead of reading a half-set state.
  std::lock_guard lock(r.mutex);
  return r.vm;
}

}  // namespace rw

#else  // built without jni.h

namespace rw {

// Fails in the same way as a missing VM, so make_host_bridge needs no build check of its own and
// falls back to "none".
std::unique_ptr<HostBridge> make_jni_host_bridge(const HostOptions&, std::string& error) {
  error = "this build has no JNI support (no JDK headers at build time)";
  return nullptr;
}

void* current_java_vm() { return nullptr; }

}  // namespace rw

#endif
