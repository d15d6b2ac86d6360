#pragma once

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

// A certificate authority made by openssl for one test process, and a server certificate it signed
// for localhost and 127.0.0.1. trust() adds the authority to the process's default TLS
// configuration, which the HTTP client reads for every request: a test-only trust hook.
class TestCertificateAuthority {
public:
    TestCertificateAuthority()
    {
        const QString d = m_dir.path();
        QFile ext(d + "/leaf.ext");
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        ext.close();
        ok = run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  d + "/ca.key", "-out", d + "/ca.crt", "-days", "2", "-subj", "/CN=Quivyx Test CA"}) &&
             run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  d + "/leaf.key", "-out", d + "/leaf.csr", "-subj", "/CN=localhost"}) &&
             run({"x509", "-req", "-in", d + "/leaf.csr", "-CA", d + "/ca.crt", "-CAkey", d + "/ca.key",
                  "-CAcreateserial", "-out", d + "/leaf.crt", "-days", "2", "-extfile", d + "/leaf.ext"});
        if (!ok) return;
        authority = QSslCertificate::fromPath(d + "/ca.crt").value(0);
        certificate = QSslCertificate::fromPath(d + "/leaf.crt").value(0);
        QFile keyFile(d + "/leaf.key");
        keyFile.open(QIODevice::ReadOnly);
        key = QSslKey(keyFile.readAll(), QSsl::Ec);
        ok = !authority.isNull() && !certificate.isNull() && !key.isNull();
    }
    void trust() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(authority);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    bool ok = false;
    QSslCertificate authority;
    QSslCertificate certificate;
    QSslKey key;

private:
    bool run(const QStringList& arguments)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }
    QTemporaryDir m_dir;
};
