/*
 * Passes the command line of a later process to the running one as a single line of JSON, answered
 * by a single fixed line. hand_over goes first: false means nobody took the command line, and the
 * process then calls accept to listen on the same path itself. lock_ spans the two calls, so a
 * process starting in between waits and then finds a listener. From there a valid line reaches
 * receive_.
 */
#include "qt_single_instance.hpp"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>

#include "framework/core/json.hpp"
#include "framework/core/process.hpp"

namespace qv::fw::qt {

namespace {

// A command line is small; anything larger is not one of ours.
constexpr qint64 kMaxMessage = 256 * 1024;
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 5000;
const QByteArray kAccepted = "accepted\n";

// The newline at the end is the frame the listener waits for; one inside an argument is escaped by
// JSON and cannot end the line early.
QByteArray encode(const std::vector<std::string>& argv) {
  Json message = Json::object();
  message["argv"] = argv;
  return QByteArray::fromStdString(dump_json(message)) + "\n";
}

// With exceptions off, a parse failure yields a value that is not an object and ends as nullopt.
// One argument that is not a string rejects the whole line, while an empty array is a valid
// command line.
std::optional<std::vector<std::string>> decode(const QByteArray& line) {
  Json message = Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
  if (!message.is_object() || !message.contains("argv") || !message["argv"].is_array()) return std::nullopt;
  std::vector<std::string> argv;
  for (const auto& arg : message["argv"]) {
    if (!arg.is_string()) return std::nullopt;
    argv.push_back(arg.get<std::string>());
  }
  return argv;
}

}  // namespace

QtInstanceService::QtInstanceService(std::function<void(int)> end_process) : end_process_(std::move(end_process)) {
  if (!end_process_) end_process_ = [](int code) { exit_process(code); };
}

QtInstanceService::~QtInstanceService() = default;

QString QtInstanceService::socket_path(const std::string& identifier) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QStringLiteral("/tmp");
  // What two processes must not share is the web profile, so its folder is part
  // of the name: processes on different profiles run side by side.
  const QString profile = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" +
                          QString::fromStdString(identifier);
  // Keeps 12 of the hash's 64 hex digits, because a Unix socket path has room for only about a
  // hundred bytes.
  const QString tag = QString::fromLatin1(QCryptographicHash::hash(profile.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
  return folder + "/" + QString::fromStdString(identifier) + "-" + QString::number(::getuid()) + "-" + tag + ".instance";
}

bool QtInstanceService::hand_over(const std::string& identifier, const std::vector<std::string>& argv) {
  const QString path = socket_path(identifier);
  // Two processes starting together must not both become the running one.
  lock_ = std::make_unique<QLockFile>(path + ".lock");
  if (!lock_->tryLock(kAnswerMs)) lock_.reset();

  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kConnectMs)) return false;
  socket.write(encode(argv));
  if (!socket.waitForBytesWritten(kAnswerMs)) return false;
  QByteArray answer;
  // The answer may arrive in pieces, so this reads on until a newline, 64 bytes or 5 seconds of
  // silence.
  while (!answer.contains('\n') && answer.size() < 64) {
    if (!socket.waitForReadyRead(kAnswerMs)) break;
    answer += socket.readAll();
  }
  if (answer != kAccepted) return false;
  // Released by hand, because end_process_ need not return and no destructor would then do it.
  lock_.reset();
  end_process_(0);
  return true;
}

Status QtInstanceService::accept(const std::string& identifier, Receiver receive) {
  const QString path = socket_path(identifier);
  receive_ = std::move(receive);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Nobody answered there, so a socket file left behind is from a process that is gone.
  QLocalServer::removeServer(path);
  const bool listening = server_->listen(path);
  lock_.reset();
  if (!listening) {
    const std::string why = server_->errorString().toStdString();
    server_.reset();
    return make_error("cannot listen on " + path.toStdString() + ": " + why);
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        // The signal may come with only part of a line; the rest is awaited, up to kMaxMessage
        // bytes.
        if (socket->bytesAvailable() > kMaxMessage || !socket->canReadLine()) {
          if (socket->bytesAvailable() > kMaxMessage) socket->abort();
          return;
        }
        const QByteArray line = socket->readLine(kMaxMessage).trimmed();
        auto argv = decode(line);
        if (!argv) {
          socket->abort();
          return;
        }
        // Answered before receive_ runs, so the other process can end without waiting for the work
        // here.
        socket->write(kAccepted);
        socket->flush();
        socket->disconnectFromServer();
        if (receive_) receive_(std::move(*argv));
      });
    }
  });
  return {};
}

void QtInstanceService::close() {
  if (server_) server_->close();
  server_.reset();
  receive_ = nullptr;
}

}  // namespace qv::fw::qt
