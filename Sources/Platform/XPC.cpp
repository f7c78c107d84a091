/*
 * Decides whether a peer's code-signing identity satisfies a requirement string, and supplies the
 * fallback XPC backend. satisfiesCodeSigningRequirement tokenizes the text and hands the tokens to
 * a small recursive-descent evaluator. An unclosed string, an unknown character or any grammar
 * fault all read as not satisfied. The fallback NoXPCServices makes UnreachableConnection objects:
 * their setters, resume and invalidate do nothing, and their proxies are plain XPCRemoteProxy
 * instances. services and installServices read and replace the backend held in a process-wide
 * slot.
 */
#include "Platform/XPC.h"

#include "Platform/BackendSlot.h"

#include <cctype>
#include <mutex>
#include <optional>
#include <utility>

namespace brevanto {

namespace {

// ---- code-signing requirements ---------------------------------------------

struct Token {
    // A single end token is appended after the last real token, so the evaluator can always peek
    // without running off the vector.
    enum class Kind { word, string, equals, open, close, end } kind;
    std::string text;
};

// Splits a requirement into words, quoted strings, "=" and parentheses; none
// when a string is not closed or a character is not understood.
std::optional<std::vector<Token>> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"') {
            std::string value;
            ++i;
            bool closed = false;
            while (i < text.size()) {
                // A backslash takes the next character literally, so \" puts a quote into the
                // value. A backslash as the very last character is kept as an ordinary character,
                // and the string then ends unclosed, which gives none.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed) return std::nullopt;
            tokens.push_back({Token::Kind::string, std::move(value)});
        } else if (c == '=') {
            tokens.push_back({Token::Kind::equals, "="});
            ++i;
        } else if (c == '(') {
            tokens.push_back({Token::Kind::open, "("});
            ++i;
        } else if (c == ')') {
            tokens.push_back({Token::Kind::close, ")"});
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '[' || c == ']' || c == '.' || c == '_' ||
                   c == '-') {
            std::string word;
            while (i < text.size()) {
                const char w = text[i];
                if (!(std::isalnum(static_cast<unsigned char>(w)) || w == '[' || w == ']' || w == '.' || w == '_' ||
                      w == '-')) {
                    break;
                }
                word += w;
                ++i;
            }
            tokens.push_back({Token::Kind::word, std::move(word)});
        } else {
            return std::nullopt;
        }
    }
    tokens.push_back({Token::Kind::end, {}});
    return tokens;
}

// Recursive descent over: expr := term ("or" term)*; term := factor ("and" factor)*;
// factor := "(" expr ")" | clause. Any fault makes the whole requirement unreadable.
class RequirementEvaluator {
public:
    RequirementEvaluator(const CodeSigningIdentity& identity, std::vector<Token> tokens)
        : identity_(identity), tokens_(std::move(tokens)) {}

    // The whole input must be used. For example, identifier "a" "b" reads one clause, then peeks a
    // string instead of end, so the result is none.
    std::optional<bool> evaluate() {
        const auto value = expression();
        if (!value || peek().kind != Token::Kind::end) return std::nullopt;
        return value;
    }

private:
    const Token& peek() const { return tokens_[position_]; }
    // take never moves past the final end token; taking at the end keeps returning it, which keeps
    // peek in range.
    const Token& take() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }
    bool takeWord(std::string_view word) {
        if (peek().kind == Token::Kind::word && peek().text == word) {
            take();
            return true;
        }
        return false;
    }

    std::optional<bool> expression() {
        auto value = term();
        if (!value) return std::nullopt;
        while (takeWord("or")) {
            const auto next = term();
            if (!next) return std::nullopt;
            // Both sides are always parsed, since their tokens must be consumed for the input to
            // be read; the booleans are only combined afterwards.
            value = *value || *next;
        }
        return value;
    }

    // Because term sits below expression, "and" binds tighter: a or b and c is read as a or (b and
    // c).
    std::optional<bool> term() {
        auto value = factor();
        if (!value) return std::nullopt;
        while (takeWord("and")) {
            const auto next = factor();
            if (!next) return std::nullopt;
            value = *value && *next;
        }
        return value;
    }

    std::optional<bool> factor() {
        if (peek().kind == Token::Kind::open) {
            take();
            const auto value = expression();
            if (!value || peek().kind != Token::Kind::close) return std::nullopt;
            take();
            return value;
        }
        return clause();
    }

    // A quoted or bare value, after an optional "=".
    std::optional<std::string> value() {
        // The equals sign is optional, so identifier "x" and identifier = "x" are read alike.
        if (peek().kind == Token::Kind::equals) take();
        const Token& t = peek();
        if (t.kind != Token::Kind::string && t.kind != Token::Kind::word) return std::nullopt;
        // Refusing bare and/or as a value means identifier and … is rejected instead of matching
        // an identifier literally named "and".
        if (t.kind == Token::Kind::word && (t.text == "and" || t.text == "or")) return std::nullopt;
        return take().text;
    }

    std::optional<bool> clause() {
        if (takeWord("anchor")) {
            if (!takeWord("apple") || !takeWord("generic")) return std::nullopt;
            return identity_.anchorAppleGeneric;
        }
        if (takeWord("identifier")) {
            const auto id = value();
            if (!id) return std::nullopt;
            return identity_.identifier == *id;
        }
        if (takeWord("certificate")) {
            // The certificate clause needs the exact word leaf[subject.OU] and an explicit "=".
            // The peek checks that the "=" is there; value() then consumes it.
            if (!takeWord("leaf[subject.OU]")) return std::nullopt;
            if (peek().kind != Token::Kind::equals) return std::nullopt;
            const auto team = value();
            if (!team) return std::nullopt;
            return identity_.teamIdentifier == *team;
        }
        // Any other token cannot begin a clause, so the requirement is unreadable.
        return std::nullopt;
    }

    // A reference to the caller's identity; the evaluator must not outlive it.
    // satisfiesCodeSigningRequirement keeps both on its own stack.
    const CodeSigningIdentity& identity_;
    std::vector<Token> tokens_;
    std::size_t position_ = 0;
};

// ---- the empty backend ------------------------------------------------------

class UnreachableConnection final : public XPCConnection {
public:
    UnreachableConnection(std::string name, std::uint64_t options) : name_(std::move(name)), options_(options) {}
    const std::string& serviceName() const override { return name_; }
    std::uint64_t options() const override { return options_; }
    void setRemoteObjectInterface(XPCInterface) override {}
    void setCodeSigningRequirement(std::string) override {}
    void setInvalidationHandler(Handler) override {}
    void setInterruptionHandler(Handler) override {}
    void resume() override {}
    void invalidate() override {}
    // A plain XPCRemoteProxy conforms to nothing, so casting it to any protocol yields null. The
    // error handler is discarded.
    std::shared_ptr<XPCRemoteProxy> remoteObjectProxyWithErrorHandler(ErrorHandler) override {
        return std::make_shared<XPCRemoteProxy>();
    }

private:
    std::string name_;
    std::uint64_t options_;
};

class NoXPCServices final : public XPCServices {
public:
    std::shared_ptr<XPCConnection> makeConnection(const std::string& machServiceName,
                                                  std::uint64_t options) override {
        return std::make_shared<UnreachableConnection>(machServiceName, options);
    }
};

BackendSlot<XPCServices, NoXPCServices>& xpcSlot() {
    static BackendSlot<XPCServices, NoXPCServices> slot;
    return slot;
}

}  // namespace

bool satisfiesCodeSigningRequirement(const CodeSigningIdentity& identity, std::string_view requirement) {
    auto tokens = tokenize(requirement);
    // A token list of size one holds only the end token, which is what an empty or whitespace-only
    // requirement produces; such a requirement is not satisfied.
    if (!tokens || tokens->size() == 1) return false;
    RequirementEvaluator evaluator(identity, std::move(*tokens));
    // An unreadable requirement yields none from evaluate, which value_or turns into false.
    return evaluator.evaluate().value_or(false);
}

namespace XPCErrors {

PlatformError codeSigningRequirementFailure() {
    // Builds the error from the Cocoa domain, code 4102 and the shared XPC connection description.
    return PlatformError(std::string(PlatformErrorTexts::cocoaDomain), codeSigningRequirementFailureCode,
                         std::string(PlatformErrorTexts::xpcConnectionDescription));
}

}  // namespace XPCErrors

namespace xpc {

std::shared_ptr<XPCServices> services() {
    return xpcSlot().get();
}

void installServices(std::shared_ptr<XPCServices> backend) {
    xpcSlot().install(std::move(backend));
}

}  // namespace xpc

}  // namespace brevanto
