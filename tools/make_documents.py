#!/usr/bin/python3
"""Writes the two documents the Help menu shows, in English and Italian, as HTML.

    /usr/bin/python3 tools/make_documents.py [output folder]   (default: resources/documents)

The acknowledgments name the libraries Velmora is built on, each with its licence. The
licence texts of the GNU licences are taken verbatim from Debian's /usr/share/common-licenses,
so a document always carries the exact text. The pages set no colours or fonts of their own:
the window shows them in the desktop's palette, dark themes included.

Only the standard library is used.
"""

import html
import os
import sys

COMMON_LICENSES = "/usr/share/common-licenses"

BSD_3_GOOGLE = """Copyright 2008, Google Inc.
All rights reserved.

Redistribution and use in source and binary forms, with or without
modification, are permitted provided that the following conditions are
met:

    * Redistributions of source code must retain the above copyright
notice, this list of conditions and the following disclaimer.
    * Redistributions in binary form must reproduce the above
copyright notice, this list of conditions and the following disclaimer
in the documentation and/or other materials provided with the
distribution.
    * Neither the name of Google Inc. nor the names of its
contributors may be used to endorse or promote products derived from
this software without specific prior written permission.

THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS
"AS IS" AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT
LIMITED TO, THE IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR
A PARTICULAR PURPOSE ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT
OWNER OR CONTRIBUTORS BE LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL,
SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT
LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE,
DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY
THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT
(INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE
OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF SUCH DAMAGE.
"""

SQLITE_BLESSING = """The author disclaims copyright to this source code.  In place of
a legal notice, here is a blessing:

   May you do good and not evil.
   May you find forgiveness for yourself and forgive others.
   May you share freely, never taking more than you give.
"""

TEXTS = {
    "en": {
        "ack_title": "Acknowledgments",
        "ack_intro": "Velmora is built on the work of others. Thank you to everyone behind "
        "these projects.",
        "qt_copyright": "Copyright \u00a9 2016\u20132022 The Qt Company Ltd. and other "
        "contributors.",
        "qt": "Velmora uses the Qt libraries (Qt Core, Qt GUI, Qt Widgets, Qt Network, "
        "Qt D-Bus and Qt Multimedia) of The Qt Company Ltd. and the Qt Project, unmodified "
        "and linked dynamically, as your distribution provides them. Qt is licensed under "
        "the GNU Lesser General Public License version 3; its source code is available from "
        "your distribution and from <a href=\"https://download.qt.io/\">download.qt.io</a>. "
        "You may replace the Qt libraries Velmora uses with your own build of them.",
        "sqlite": "Velmora keeps your tasks and sessions in an SQLite database. SQLite, "
        "by D. Richard Hipp and its other authors, is in the public domain:",
        "gtest": "GoogleTest and GoogleMock test Velmora while it is built; they are not "
        "part of the installed program. Licensed under the BSD 3-Clause License:",
        "benchmark": "Google Benchmark measures Velmora's speed while it is developed; it is "
        "not part of the installed program. Licensed under the Apache License 2.0 "
        "(<a href=\"https://www.apache.org/licenses/LICENSE-2.0\">apache.org/licenses/"
        "LICENSE-2.0</a>).",
        "tools": "Velmora is built with CMake and Ninja, compiled with GCC, on Debian. Its "
        "sounds and images are its own, made by the tools in its source.",
        "licences": "Licence texts",
        "lgpl": "GNU Lesser General Public License, version 3",
        "gpl": "GNU General Public License, version 3",
        "gpl_note": "The GNU Lesser General Public License adds to the terms of the GNU "
        "General Public License, which follows.",
        "eula_title": "License Agreement",
        "eula": [
            ("", "Velmora is free software: you can redistribute it and/or modify it under "
             "the terms of the GNU General Public License as published by the Free Software "
             "Foundation, either version 3 of the License, or (at your option) any later "
             "version. Its full text is the file LICENSE that comes with Velmora's source "
             "code; Acknowledgments shows it too. This page says in short what that means "
             "for you."),
            ("1. Use", "You may install Velmora on every computer you use and use it for any "
             "purpose, personal or professional, free of charge. You may share it and change "
             "it on the terms of that licence."),
            ("2. Your data", "Velmora keeps your tasks, sessions and settings on your own "
             "computer, in your own folders, readable by you alone. It sends nothing about "
             "you or your work anywhere. The only request it makes on its own is the weekly "
             "check for a newer version, which you can switch off in Preferences; the pages "
             "of the Help menu open in your web browser."),
            ("3. Other people's software", "Velmora uses libraries of others, each under its "
             "own licence, listed in Acknowledgments. Those licences govern those libraries, "
             "and nothing in this agreement limits the rights they give you."),
            ("4. No warranty", "Velmora is provided \u201cas is\u201d, without warranty of any "
             "kind, express or implied, including the warranties of merchantability, fitness "
             "for a particular purpose and non-infringement. Keep your own copies of data "
             "that matters to you: Velmora makes backups, but no program can promise that "
             "nothing is ever lost."),
            ("5. Limitation of liability", "To the extent the law allows, the makers of "
             "Velmora are not liable for any damages arising from its use or from being "
             "unable to use it, including lost data, lost time or lost profits, even when "
             "told such damages are possible."),
            ("6. The licence holds", "Where this page and the GNU General Public License "
             "differ, the licence holds. If a part of this page cannot be enforced, the rest "
             "still applies."),
        ],
    },
    "it": {
        "ack_title": "Riconoscimenti",
        "ack_intro": "Velmora è costruito sul lavoro di altri. Grazie a tutte le persone che "
        "stanno dietro questi progetti.",
        "qt_copyright": "Copyright \u00a9 2016\u20132022 The Qt Company Ltd. e altri "
        "contributori.",
        "qt": "Velmora usa le librerie Qt (Qt Core, Qt GUI, Qt Widgets, Qt Network, Qt D-Bus "
        "e Qt Multimedia) di The Qt Company Ltd. e del Qt Project, senza modifiche e "
        "collegate dinamicamente, come le fornisce la tua distribuzione. Qt è distribuito "
        "con la GNU Lesser General Public License versione 3; il suo codice sorgente è "
        "disponibile dalla tua distribuzione e da "
        "<a href=\"https://download.qt.io/\">download.qt.io</a>. Puoi sostituire le "
        "librerie Qt usate da Velmora con una tua compilazione.",
        "sqlite": "Velmora conserva le tue attività e sessioni in un database SQLite. "
        "SQLite, di D. Richard Hipp e degli altri autori, è di pubblico dominio:",
        "gtest": "GoogleTest e GoogleMock collaudano Velmora mentre viene compilato; non "
        "fanno parte del programma installato. Distribuiti con la licenza BSD a 3 clausole:",
        "benchmark": "Google Benchmark misura la velocità di Velmora durante lo sviluppo; "
        "non fa parte del programma installato. Distribuito con la Apache License 2.0 "
        "(<a href=\"https://www.apache.org/licenses/LICENSE-2.0\">apache.org/licenses/"
        "LICENSE-2.0</a>).",
        "tools": "Velmora è compilato con CMake e Ninja e con GCC, su Debian. I suoni e le "
        "immagini sono suoi, creati dagli strumenti presenti nel suo sorgente.",
        "licences": "Testi delle licenze",
        "lgpl": "GNU Lesser General Public License, versione 3",
        "gpl": "GNU General Public License, versione 3",
        "gpl_note": "La GNU Lesser General Public License si aggiunge ai termini della GNU "
        "General Public License, riportata di seguito.",
        "eula_title": "Contratto di licenza",
        "eula": [
            ("", "Velmora è software libero: puoi redistribuirlo e/o modificarlo secondo i "
             "termini della GNU General Public License pubblicata dalla Free Software "
             "Foundation, nella versione 3 della licenza o (a tua scelta) in una versione "
             "successiva. Il testo completo è il file LICENSE che accompagna il codice "
             "sorgente di Velmora; lo riportano anche i Riconoscimenti. Questa pagina dice in "
             "breve che cosa significa per te."),
            ("1. Uso", "Puoi installare Velmora su ogni computer che usi e usarlo per "
             "qualsiasi scopo, personale o professionale, gratuitamente. Puoi condividerlo e "
             "modificarlo alle condizioni di quella licenza."),
            ("2. I tuoi dati", "Velmora conserva attività, sessioni e impostazioni sul tuo "
             "computer, nelle tue cartelle, leggibili solo da te. Non invia nulla su di te o "
             "sul tuo lavoro. L'unica richiesta che fa da solo è il controllo settimanale di "
             "una nuova versione, che puoi disattivare nelle Preferenze; le pagine del menu "
             "Aiuto si aprono nel tuo browser."),
            ("3. Software di altri", "Velmora usa librerie di altri, ciascuna con la propria "
             "licenza, elencate nei Riconoscimenti. Quelle licenze regolano quelle librerie "
             "e nulla in questo contratto limita i diritti che ti danno."),
            ("4. Nessuna garanzia", "Velmora è fornito \u201ccosì com'è\u201d, senza garanzie "
             "di alcun tipo, esplicite o implicite, comprese quelle di commerciabilità, "
             "idoneità a uno scopo particolare e non violazione. Conserva copie tue dei dati "
             "importanti: Velmora fa dei backup, ma nessun programma può promettere che nulla "
             "vada mai perso."),
            ("5. Limitazione di responsabilità", "Nei limiti consentiti dalla legge, gli "
             "autori di Velmora non rispondono di alcun danno derivante dal suo uso o "
             "dall'impossibilità di usarlo, compresi dati, tempo o guadagni perduti, anche se "
             "avvisati della possibilità di tali danni."),
            ("6. Vale la licenza", "Dove questa pagina e la GNU General Public License "
             "differiscono, vale la licenza. Se una parte di questa pagina non può essere "
             "applicata, il resto resta valido."),
        ],
    },
}


def page(language, title, body):
    return (
        "<!DOCTYPE html>\n"
        f"<html lang=\"{language}\">\n<head>\n<meta charset=\"utf-8\">\n"
        f"<title>{html.escape(title)}</title>\n</head>\n<body>\n"
        f"<h1>{html.escape(title)}</h1>\n{body}</body>\n</html>\n"
    )


def preformatted(text):
    return f"<pre>{html.escape(text)}</pre>\n"


def licence(name):
    with open(os.path.join(COMMON_LICENSES, name), encoding="utf-8") as f:
        return f.read()


def acknowledgments(language, t):
    body = f"<p>{html.escape(t['ack_intro'])}</p>\n"
    body += "<h2>Qt 6</h2>\n"
    body += f"<p>{html.escape(t['qt_copyright'])}</p>\n"
    body += f"<p>{t['qt']}</p>\n"
    body += "<p><a href=\"#lgpl\">" + html.escape(t["lgpl"]) + "</a></p>\n"
    body += "<h2>SQLite</h2>\n"
    body += f"<p>{html.escape(t['sqlite'])}</p>\n" + preformatted(SQLITE_BLESSING)
    body += "<h2>GoogleTest</h2>\n"
    body += f"<p>{html.escape(t['gtest'])}</p>\n" + preformatted(BSD_3_GOOGLE)
    body += "<h2>Google Benchmark</h2>\n"
    body += f"<p>{t['benchmark']}</p>\n"
    body += f"<p>{html.escape(t['tools'])}</p>\n"
    body += f"<h2>{html.escape(t['licences'])}</h2>\n"
    body += f"<h3><a name=\"lgpl\"></a>{html.escape(t['lgpl'])}</h3>\n"
    body += preformatted(licence("LGPL-3"))
    body += f"<h3><a name=\"gpl\"></a>{html.escape(t['gpl'])}</h3>\n"
    body += f"<p>{html.escape(t['gpl_note'])}</p>\n"
    body += preformatted(licence("GPL-3"))
    return page(language, t["ack_title"], body)


def agreement(language, t):
    body = ""
    for heading, text in t["eula"]:
        if heading:
            body += f"<h3>{html.escape(heading)}</h3>\n"
        body += f"<p>{html.escape(text)}</p>\n"
    return page(language, t["eula_title"], body)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "documents")
    for language, t in TEXTS.items():
        folder = os.path.join(out, language)
        os.makedirs(folder, exist_ok=True)
        for name, text in (("Acknowledgments", acknowledgments(language, t)),
                           ("End User License Agreement", agreement(language, t))):
            with open(os.path.join(folder, name + ".html"), "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
