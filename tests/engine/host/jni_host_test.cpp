// The jni back-end against a real Java VM. The test host class
// com.android.boot.faker.AndroidHelper (java/ beside this file) comes from
// CLASSPATH, our GameBridge from the jar copied next to this executable.
#include <gtest/gtest.h>
#include <jni.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/host/host_bridge.h"
#include "engine/host/jni_host.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace rw {
namespace {

using namespace std::chrono_literals;

// Dotted, as create_object takes it; JNI's own FindClass wants slashes instead.
constexpr const char* kHelper = "com.android.boot.faker.AndroidHelper";

// thread is the one that ran the sink, which shows whether a message was handed over directly or
// moved to another thread.
struct Message {
  std::string object, operation, text;
  std::thread::id thread;
};

// Collects host messages from whatever thread the VM calls on.
class Inbox {
 public:
  HostMessageSink sink() {
    return [this](std::string o, std::string op, std::string t) {
      {
        std::lock_guard lock(mutex_);
        messages_.push_back({std::move(o), std::move(op), std::move(t), std::this_thread::get_id()});
      }
      arrived_.notify_all();
    };
  }
  // Gives up after 10 seconds and returns what has arrived, so callers check the size before
  // indexing. A count of 0 returns the current messages at once.
  std::vector<Message> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, 10s, [&] { return messages_.size() >= count; });
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Message> messages_;
};

class JniHost : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, ahead of any bridge, because the VM reads its
  // class path when it is created. The last argument, 1, replaces values already set in the
  // environment.
  static void SetUpTestSuite() {
    // The default search and the class path as the program meets them.
    ::setenv("JAVA_HOME", RW_TEST_JAVA_HOME, 1);
    ::setenv("CLASSPATH", RW_TEST_CLASSPATH, 1);
  }

  void SetUp() override {
    HostOptions options;
    options.jvm_options = {"-Xmx64m"};
    std::string warning;
    bridge_ = make_host_bridge("jni", options, warning);
    ASSERT_EQ(bridge_->backend_name(), "jni") << warning;
    EXPECT_EQ(warning, "");
    bridge_->set_message_sink(inbox_.sink());
    auto* vm = static_cast<JavaVM*>(current_java_vm());
    ASSERT_NE(vm, nullptr);
    // GetEnv succeeds only on a thread attached to the VM, so this also checks that making the
    // bridge left the test thread attached. env_ belongs to this thread and must not be used from
    // another.
    ASSERT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6), JNI_OK);
    helper_class_ = env_->FindClass("com/android/boot/faker/AndroidHelper");
    ASSERT_NE(helper_class_, nullptr);
    // The VM and the helper's static state outlive a single test, so texts received earlier have
    // to be cleared here.
    env_->CallStaticVoidMethod(helper_class_, env_->GetStaticMethodID(helper_class_, "clear", "()V"));
    ASSERT_FALSE(env_->ExceptionCheck());
  }

  // Uses EXPECT because ASSERT cannot leave a function that returns a value. The result may
  // therefore be null, and callers that go on to use it need to allow for that.
  std::unique_ptr<HostObject> create_helper() {
    std::string error;
    auto object = bridge_->create_object(kHelper, error);
    EXPECT_NE(object, nullptr) << error;
    return object;
  }

  // Read back through JNI, as UTF-16, independent of the bridge's own conversion.
  std::vector<std::u16string> received() {
    jmethodID id = env_->GetStaticMethodID(helper_class_, "received", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env_->CallStaticObjectMethod(helper_class_, id));
    std::vector<std::u16string> texts;
    for (jsize i = 0; i < env_->GetArrayLength(array); ++i) {
      auto s = static_cast<jstring>(env_->GetObjectArrayElement(array, i));
      const jchar* chars = env_->GetStringChars(s, nullptr);
      // JNI does not promise a terminating zero, so the length is passed along; this also keeps
      // empty strings and surrogate pairs intact.
      texts.emplace_back(reinterpret_cast<const char16_t*>(chars), env_->GetStringLength(s));
      env_->ReleaseStringChars(s, chars);
      // Released on each round, as local references would otherwise pile up until this native
      // thread detaches.
      env_->DeleteLocalRef(s);
    }
    env_->DeleteLocalRef(array);
    return texts;
  }

  int constructed() {
    jmethodID id = env_->GetStaticMethodID(helper_class_, "constructed", "()I");
    return env_->CallStaticIntMethod(helper_class_, id);
  }

  // Builds the string from UTF-16 units and their count. NewStringUTF would expect JNI's modified
  // UTF-8, which encodes characters outside the BMP differently from standard UTF-8.
  jstring java_text(const std::u16string& text) {
    return env_->NewString(reinterpret_cast<const jchar*>(text.data()),
                           static_cast<jsize>(text.size()));
  }

  // Starts a Java thread that calls GameBridge.send; returns the thread.
  jobject send_from_java_thread(const std::u16string& object, const std::u16string& operation,
                                const std::u16string& text) {
    jmethodID id = env_->GetStaticMethodID(
        helper_class_, "sendFromThread",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Thread;");
    jobject thread = env_->CallStaticObjectMethod(helper_class_, id, java_text(object),
                                                  java_text(operation), java_text(text));
    EXPECT_FALSE(env_->ExceptionCheck());
    return thread;
  }

  // Waits for the Java thread to end. GameBridge.send runs the sink on the calling thread, so a
  // message sent there has been delivered or dropped once this returns.
  void join(jobject java_thread) {
    jclass thread_class = env_->FindClass("java/lang/Thread");
    env_->CallVoidMethod(java_thread, env_->GetMethodID(thread_class, "join", "()V"));
    ASSERT_FALSE(env_->ExceptionCheck());
  }

  // Declared before bridge_ and so destroyed after it: the bridge holds a sink that points into
  // this inbox.
  Inbox inbox_;
  std::unique_ptr<HostBridge> bridge_;
  JNIEnv* env_ = nullptr;
  jclass helper_class_ = nullptr;
};

TEST_F(JniHost, ConstructsAHelperPerCreationAndDeliversEveryTextUnchanged) {
  // The counter is static in a VM shared by the tests, so only the difference counts.
  const int before = constructed();
  auto first = create_helper();
  auto second = create_helper();
  EXPECT_EQ(constructed(), before + 2);
  ASSERT_TRUE(first && second);
  first->invoke("invoke", "LoadMainSence");
  first->invoke("invoke", "");
  // Both helpers report into one static list, so received() shows their texts in the order of the
  // calls, whichever object took them.
  second->invoke("invoke", "JavaObject异常");
  second->invoke("invoke", "Click🚧");  // outside the BMP: a surrogate pair in Java
  EXPECT_EQ(received(),
            (std::vector<std::u16string>{u"LoadMainSence", u"", u"JavaObject异常", u"Click🚧"}));
}

struct CreationFailure {
  const char* java_class;
  const char* error_part;
};
void PrintTo(const CreationFailure& c, std::ostream* os) { *os << c.java_class; }

// JniHost is a plain fixture; WithParamInterface adds the parameter without changing it for the
// other tests.
class JniHostCreationFailure : public JniHost,
                               public ::testing::WithParamInterface<CreationFailure> {};

TEST_P(JniHostCreationFailure, ReturnsNullWithTheReasonAndClearsTheJavaException) {
  std::string error;
  EXPECT_EQ(bridge_->create_object(GetParam().java_class, error), nullptr);
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
  // With an exception left pending, most further JNI calls on this thread are not allowed, so the
  // bridge has to clear it before it returns.
  EXPECT_FALSE(env_->ExceptionCheck());
  EXPECT_NE(create_helper(), nullptr);  // the bridge is still usable
}

// Each class fails for a different reason: it cannot be found, its constructor throws, it has no
// constructor without arguments, or it is abstract and cannot be instantiated.
INSTANTIATE_TEST_SUITE_P(
    Classes, JniHostCreationFailure,
    ::testing::Values(
        CreationFailure{"com.example.Missing", "class not found: com.example.Missing"},
        CreationFailure{"com.roadworks.hosttest.ThrowingHelper", "no host here"},
        CreationFailure{"com.roadworks.hosttest.NeedsArgument", "no constructor without arguments"},
        CreationFailure{"java.lang.Number", "InstantiationException"}),  // abstract
    [](const auto& info) {
      std::string name = info.param.java_class;
      // Test names may not contain dots, so only the part after the last one is kept:
      // "com.example.Missing" becomes "Missing".
      return name.substr(name.rfind('.') + 1);
    });

TEST_F(JniHost, LogsJavaExceptionsFromACallAndCarriesOn) {
  auto helper = create_helper();
  LogCapture capture;
  // invoke reports no result to its caller, so the log is the only place where these failures
  // show: first an exception thrown by the Java method, then a method that does not exist.
  helper->invoke("fail", "RewardCoins");
  helper->invoke("show", "RewardCoins");
  const auto errors = capture.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("IllegalStateException: refused RewardCoins"), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("show(String) not found"), std::string::npos) << errors[1];
  EXPECT_FALSE(env_->ExceptionCheck());
  helper->invoke("invoke", "after");
  EXPECT_EQ(received().back(), u"after");
}

TEST_F(JniHost, CreatesAndCallsFromThreadsTheVmHasNotSeen) {
  auto from_main = create_helper();
  // A JNIEnv is valid only on its own thread, so the bridge has to attach this worker by itself.
  // The helper made on the main thread must work here as well, which a local reference would not
  // allow.
  std::thread worker([&] {
    from_main->invoke("invoke", "from a worker");
    auto own = create_helper();
    if (own) own->invoke("invoke", "own helper");
    own.reset();  // releases its global reference from this thread
  });
  worker.join();
  EXPECT_EQ(received(), (std::vector<std::u16string>{u"from a worker", u"own helper"}));
}

TEST_F(JniHost, DeliversAMessageFromAJavaThreadToTheSink) {
  send_from_java_thread(u"ReciveAndroidMsgUtil", u"GetAndroidMsg", u"RewardCoins");
  send_from_java_thread(u"ReciveAndroidMsgUtil", u"CustomReward", u"自定义🚧m5");
  auto messages = inbox_.wait_for(2);
  ASSERT_EQ(messages.size(), 2u);
  // The two Java threads may finish in either order.
  if (messages[0].operation != "GetAndroidMsg") std::swap(messages[0], messages[1]);
  EXPECT_EQ(messages[0].object, "ReciveAndroidMsgUtil");
  EXPECT_EQ(messages[0].operation, "GetAndroidMsg");
  EXPECT_EQ(messages[0].text, "RewardCoins");
  EXPECT_EQ(messages[1].operation, "CustomReward");
  EXPECT_EQ(messages[1].text, "自定义🚧m5");
  // The sink runs on the Java thread itself, so whatever a sink touches must be guarded, as Inbox
  // does with its mutex.
  EXPECT_NE(messages[0].thread, std::this_thread::get_id());
}

TEST_F(JniHost, TakesNullTextsFromJavaAsEmpty) {
  jclass bridge_class = env_->FindClass("com/roadworks/bridge/GameBridge");
  ASSERT_NE(bridge_class, nullptr);
  jmethodID send = env_->GetStaticMethodID(
      bridge_class, "send", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
  // Called straight from the test thread, without the helper class in between, so the nulls reach
  // the bridge as they are.
  env_->CallStaticVoidMethod(bridge_class, send, nullptr, nullptr, nullptr);
  ASSERT_FALSE(env_->ExceptionCheck());
  const auto messages = inbox_.wait_for(1);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].object + messages[0].operation + messages[0].text, "");
  EXPECT_EQ(messages[0].thread, std::this_thread::get_id());  // a direct call stays on its thread
}

TEST_F(JniHost, DropsHostMessagesWithAWarningWhileNoSinkIsSet) {
  // An empty function takes the sink away.
  bridge_->set_message_sink({});
  LogCapture capture;
  // Joining first makes sure the message has been handled before the warnings are read and the
  // inbox is checked.
  join(send_from_java_thread(u"Receiver", u"GetAndroidMsg", u"RewardCoins"));
  const auto warnings = capture.texts(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Receiver.GetAndroidMsg"), std::string::npos) << warnings[0];
  EXPECT_TRUE(inbox_.wait_for(0).empty());
}

// host_op ties the operation name of a message to the method, so texts grows by one for each
// message the engine delivers.
struct FloodReceiver : Component {
  std::vector<std::string> texts;
  void CustomReward(const std::string& t) { texts.push_back(t); }
  static void reflect(ClassBuilder<FloodReceiver>& c) { c.host_op("CustomReward", &FloodReceiver::CustomReward); }
};

TEST_F(JniHost, AFloodFromManyJavaThreadsIsCappedAndTheGameKeepsItsFrames) {
  register_class<FloodReceiver>("TestFloodReceiver");
  Engine engine;
  auto* receiver = engine.create_object("ReciveAndroidMsgUtil")->add_component<FloodReceiver>();
  // Runs on the Java threads, so it only posts to the engine's queue; the component gets its
  // messages later, inside step() on the test thread.
  bridge_->set_message_sink([&engine](std::string o, std::string op, std::string t) {
    engine.post_message(std::move(o), std::move(op), std::move(t));
  });
  LogCapture capture;
  // 16 threads with 5000 messages each make 80000, far more than the queue's 1024. No step() runs
  // during the flood, so nothing drains the queue meanwhile.
  constexpr int kThreads = 16, kEach = 5000;
  jmethodID flood = env_->GetStaticMethodID(helper_class_, "flood", "(IILjava/lang/String;Ljava/lang/String;)V");
  ASSERT_NE(flood, nullptr);
  env_->CallStaticVoidMethod(helper_class_, flood, kThreads, kEach, java_text(u"ReciveAndroidMsgUtil"),
                             java_text(u"CustomReward"));
  ASSERT_FALSE(env_->ExceptionCheck());
  // The sink refers to the local engine, so it must be removed before this test returns; bridge_
  // lives on until the fixture is torn down.
  bridge_->set_message_sink({});

  int frames = 0;
  // SIZE_MAX differs from the initial size of 0, so the first round runs. The loop ends after a
  // frame that delivers nothing.
  for (std::size_t before = SIZE_MAX; receiver->texts.size() != before; ++frames) {
    before = receiver->texts.size();
    engine.step(0.01f);
    ASSERT_LE(receiver->texts.size() - before, Engine::kMessagesPerFrame);
  }
  EXPECT_EQ(receiver->texts.size(), Engine::kMaxPostedMessages);
  // The extra 1 is that last, empty frame. The formula holds only while the per-frame limit
  // divides the queue limit without remainder.
  EXPECT_EQ(frames, static_cast<int>(Engine::kMaxPostedMessages / Engine::kMessagesPerFrame) + 1);
  const auto warnings = capture.texts(LogLevel::Warning);
  ASSERT_FALSE(warnings.empty());
  EXPECT_LT(warnings.size(), 100u) << "drops are counted, not logged one by one";
  // The first drop is reported at once with a count of 1; the later ones must be gathered into far
  // fewer lines.
  EXPECT_EQ(warnings[0], "1 messages from other threads dropped: the queue holds 1024 at most");
}

// A process has one VM, so the second bridge must join the running one. Host messages go to the
// sink set last, even though the first bridge still exists with its own.
TEST_F(JniHost, ALaterBridgeSharesTheVmAndTakesOverHostMessages) {
  std::string warning;
  auto later = make_host_bridge("jni", HostOptions{}, warning);
  ASSERT_EQ(later->backend_name(), "jni") << warning;
  Inbox later_inbox;
  later->set_message_sink(later_inbox.sink());
  std::string error;
  EXPECT_NE(later->create_object(kHelper, error), nullptr) << error;

  join(send_from_java_thread(u"Receiver", u"CustomReward", u"5"));
  EXPECT_EQ(later_inbox.wait_for(1).size(), 1u);
  // Conclusive without waiting: the Java thread has been joined, so its only message has already
  // been handed over.
  EXPECT_TRUE(inbox_.wait_for(0).empty());
}

}  // namespace
}  // namespace rw
