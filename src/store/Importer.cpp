#include "store/Importer.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/RunLoop.h"
#include "store/ImporterDelegate.h"
#include "store/TasksXML.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <algorithm>
#include <limits>

namespace {
const QString nameKey = QStringLiteral("name");

// The type code of a "value" element: an unsigned decimal integer, a leading "+" allowed.
std::optional<int> typeCodeFromText(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int code = 0;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return std::nullopt;
        code = code * 10 + (c.unicode() - u'0');
    }
    return code;
}

QString canonicalName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C);
}

// A stored run as the overlap test sees it, with the latest end among it and every run that
// starts before it.
struct StoredSpan {
    Date start = 0;
    Date end = 0;
    Date latestEnd = 0;
    std::shared_ptr<TavrinRun> run;
};
} // namespace

std::optional<Importer::Element> Importer::element(QStringView name)
{
    static constexpr std::pair<const char16_t*, Element> names[] = {
        { u"tasks", Element::Tasks },
        { u"task", Element::Task },
        { u"sessions", Element::Sessions },
        { u"run", Element::Run },
        { u"value", Element::Value },
    };
    for (const auto& [text, element] : names) {
        if (name.compare(QStringView(text), Qt::CaseInsensitive) == 0)
            return element;
    }
    return std::nullopt;
}

ImportDummyRun::ImportDummyRun(const TavrinRun& run)
    : runDescription(ImportError::quoted(run.runDescription().value_or(QString())))
    , start(run.start())
    , end(run.end())
{
    const auto task = run.task();
    const auto name = task ? task->name() : std::nullopt;
    taskName = name ? ImportError::quoted(*name) : QStringLiteral("unknown");
}

// The parse state: the open elements, the task and run being read, the value being collected.
class Importer::Reader : public TasksXMLReader::Handler {
public:
    explicit Reader(Importer& importer)
        : m_importer(importer)
    {
    }

    std::unique_ptr<ObjectContext> context;
    std::optional<ImportError> failure;

    void startDocument() override { context = m_importer.m_viewContext.makeChildContext(); }

    bool startElement(QStringView name, const QXmlStreamAttributes& attributes) override
    {
        const auto element = Importer::element(name);
        if (!element)
            return true;
        m_stack.push_back(*element);
        switch (*element) {
        case Element::Tasks:
            m_importer.m_tasks.clear();
            break;
        case Element::Sessions:
            break;
        case Element::Task:
            m_task = TavrinTask::create(*context);
            m_taskMadeHere = m_task;
            m_taskNamed = false;
            m_runsBeforeName.clear();
            break;
        case Element::Run:
            m_run = nullptr;
            m_runOutsideTask = !m_task;
            if (m_task) {
                m_run = TavrinRun::create(*context);
                m_run->setTask(m_task);
                if (!m_taskNamed)
                    m_runsBeforeName.push_back(m_run);
            }
            break;
        case Element::Value: {
            m_key.reset();
            m_text.clear();
            std::optional<QStringView> key;
            std::optional<QStringView> type;
            for (const QXmlStreamAttribute& attribute : attributes) {
                if (attribute.qualifiedName() == u"name")
                    key = attribute.value();
                else if (attribute.qualifiedName() == u"type")
                    type = attribute.value();
            }
            const auto code = type ? typeCodeFromText(*type) : std::nullopt;
            if (key && code) {
                m_key = internedKey(*key);
                m_code = *code;
                m_typeText = type->toString();
            }
            break;
        }
        }
        return true;
    }

    void characters(QStringView text) override
    {
        if (m_key)
            m_text.append(text);
    }

    bool endElement(QStringView name) override
    {
        const auto element = Importer::element(name);
        if (!element || m_stack.empty())
            return true;
        const Element open = m_stack.back();
        m_stack.pop_back();
        if (open != *element)
            return true;
        const std::optional<Element> parent
            = m_stack.empty() ? std::nullopt : std::optional<Element>(m_stack.back());

        switch (*element) {
        case Element::Tasks:
        case Element::Sessions:
            return true;
        case Element::Task:
            if (parent != Element::Tasks || !m_task)
                return fail();
            m_importer.m_tasks.push_back(m_task);
            m_task = nullptr;
            m_taskMadeHere = nullptr;
            m_runsBeforeName.clear();
            return true;
        case Element::Run:
            if (parent != Element::Sessions)
                return fail();
            if (m_runOutsideTask) {
                skipRunOutsideTask();
                return true;
            }
            if (!m_run)
                return fail();
            finishRun(std::exchange(m_run, nullptr));
            return true;
        case Element::Value:
            if (m_key && parent)
                takeValue(*parent);
            m_key.reset();
            m_text.clear();
            return true;
        }
        return true;
    }

private:
    bool fail()
    {
        failure = ImportError::badXML(m_importer.m_path);
        return false;
    }

    // The key as one of the entities' own attribute names when it is one, so that a file of
    // a million values does not make a million key strings.
    QString internedKey(QStringView key)
    {
        if (m_knownKeys.isEmpty()) {
            for (const char* entity : { TavrinTask::entityName, TavrinRun::entityName }) {
                if (const EntityDescription* e = context->model().entity(QLatin1String(entity))) {
                    for (const AttributeDescription& a : e->attributes())
                        m_knownKeys.push_back(a.name);
                }
            }
        }
        for (const QString& known : std::as_const(m_knownKeys)) {
            if (known == key)
                return known;
        }
        return key.toString();
    }

    void takeValue(Element parent)
    {
        const QStringView text = QStringView(m_text).trimmed();
        if (parent == Element::Run) {
            if (m_run)
                setValue(*m_run, text, true);
        } else if (parent == Element::Task && m_task) {
            if (*m_key == nameKey)
                takeName(text);
            else
                setValue(*m_task, text, false);
        }
    }

    void skipValue(QStringView text, bool ofRun)
    {
        ImportError error;
        error.kind = ImportError::Kind::SkippedValue;
        // Long texts are cut: the report shows what was skipped, not the whole of it.
        error.detail = ImportError::quoted(*m_key);
        error.typeText = ImportError::quoted(m_typeText);
        error.text = ImportError::quoted(text);
        error.ofRun = ofRun;
        const auto name = m_task ? m_task->name() : std::nullopt;
        error.imported.taskName = name ? ImportError::quoted(*name) : QStringLiteral("unknown");
        m_importer.addError(std::move(error));
    }

    // False when the value was skipped.
    bool setValue(ManagedObject& object, QStringView text, bool ofRun)
    {
        const AttributeDescription* attribute = object.entity().attribute(*m_key);
        if (!attribute) {
            skipValue(text, ofRun);
            return false;
        }
        if (text == QStringView(TasksXML::nilText)) {
            // An attribute that must have a value keeps the one it has.
            if (attribute->optional)
                object.setValue(*m_key, QVariant());
            return true;
        }
        const std::optional<QVariant> value = TasksXML::value(text, m_code);
        if (!value || !object.setValue(*m_key, *value)) {
            skipValue(text, ofRun);
            return false;
        }
        return true;
    }

    // Only the element's first usable name counts: it may turn the element into a task that
    // is already present, and the task made at the element's start is then dropped (once).
    void takeName(QStringView text)
    {
        if (m_taskNamed)
            return;
        if (text == QStringView(TasksXML::nilText) || m_code != typeCode(AttributeType::String)) {
            m_taskNamed = setValue(*m_task, text, false);
            if (m_taskNamed)
                m_runsBeforeName.clear();
            return;
        }
        const QString name = text.toString();
        const auto found = taskNamed(name);
        if (found && found != m_task) {
            // Runs read before the name belong to the found task, not to the dropped one.
            for (const auto& run : m_runsBeforeName) {
                if (!run->isDeleted())
                    run->setTask(found);
            }
            if (m_taskMadeHere && m_task == m_taskMadeHere)
                context->deleteObject(m_taskMadeHere);
            m_taskMadeHere = nullptr;
            m_task = found;
        }
        m_task->setName(name);
        if (!found)
            m_names.insert(canonicalName(name), m_task);
        m_taskNamed = true;
        m_runsBeforeName.clear();
    }

    // The first task of that name, stored or made earlier in this import, as an object of the
    // import context. Exact (canonically equivalent) names only.
    std::shared_ptr<TavrinTask> taskNamed(const QString& name)
    {
        if (!m_namesLoaded) {
            m_namesLoaded = true;
            StoreResult error;
            auto stored = TavrinTask::fetchAll(m_importer.m_viewContext, &error);
            std::sort(stored.begin(), stored.end(),
                [](const auto& a, const auto& b) { return a->rowId() < b->rowId(); });
            for (const auto& task : stored) {
                if (const auto n = task->name())
                    m_names.insert(canonicalName(*n), task);
            }
        }
        const auto it = m_names.constFind(canonicalName(name));
        if (it == m_names.cend())
            return nullptr;
        std::shared_ptr<TavrinTask> task = *it;
        if (task->context() != context.get()) {
            task = std::dynamic_pointer_cast<TavrinTask>(
                context->objectWithID(task->entity(), task->rowId()));
            if (task)
                m_names.insert(it.key(), task);
        }
        return task;
    }

    void skipRunOutsideTask()
    {
        ImportError error;
        error.kind = ImportError::Kind::SkippedRun;
        m_importer.addError(std::move(error));
    }

    void dropRun(const std::shared_ptr<TavrinRun>& run)
    {
        std::erase(m_runsBeforeName, run);
        context->deleteObject(run);
    }

    void finishRun(const std::shared_ptr<TavrinRun>& run)
    {
        // Nothing imported is being recorded now: a run marked running ends at its end date.
        if (run->isRunning())
            run->setIsRunning(false);
        const auto start = run->startDate();
        const auto end = run->endDate();
        if (!start || !end || *end < *start) {
            ImportError error;
            error.kind = ImportError::Kind::SkippedRun;
            error.imported = DummyRun(*run);
            m_importer.addError(std::move(error));
            dropRun(run);
            return;
        }
        if (auto existing = overlappingStoredRun(DateInterval(*start, *end))) {
            m_importer.addError(
                [&] { return ImportError::overlappingRuns(DummyRun(*run), std::move(existing)); });
            dropRun(run);
        }
    }

    // The first stored run, by start, that meets the interval. The stored runs are fetched
    // once; each test is then a binary search over their starts and running latest ends.
    std::shared_ptr<TavrinRun> overlappingStoredRun(const DateInterval& interval)
    {
        if (!m_spansLoaded)
            loadSpans();
        // The first span whose running latest end reaches the interval: the runs before it all
        // end before the interval starts.
        auto it = std::partition_point(m_spans.begin(), m_spans.end(),
            [&](const StoredSpan& s) { return s.latestEnd < interval.start; });
        if (it == m_spans.end() || it->start > interval.end)
            return nullptr;
        return it->run;
    }

    void loadSpans()
    {
        m_spansLoaded = true;
        StoreResult error;
        const auto runs = TavrinRun::fetchAll(m_importer.m_viewContext, &error);
        if (!error)
            logMessage(QStringLiteral("Import: cannot read the stored sessions: ") + error.message);
        const Date at = now();
        m_spans.reserve(runs.size());
        for (const auto& run : runs) {
            const DateInterval span(run->startDate().value_or(at), run->end());
            m_spans.push_back({ span.start, span.end, 0, run });
        }
        std::stable_sort(m_spans.begin(), m_spans.end(),
            [](const StoredSpan& a, const StoredSpan& b) { return a.start < b.start; });
        Date latest = -INFINITY;
        for (StoredSpan& s : m_spans) {
            latest = std::max(latest, s.end);
            s.latestEnd = latest;
        }
    }

    Importer& m_importer;
    std::vector<Element> m_stack;
    std::shared_ptr<TavrinTask> m_task;
    std::shared_ptr<TavrinTask> m_taskMadeHere;
    bool m_taskNamed = false;
    std::vector<std::shared_ptr<TavrinRun>> m_runsBeforeName;
    std::shared_ptr<TavrinRun> m_run;
    bool m_runOutsideTask = false;
    std::optional<QString> m_key;
    int m_code = 0;
    QString m_typeText;
    QString m_text;
    QStringList m_knownKeys;
    QHash<QString, std::shared_ptr<TavrinTask>> m_names;
    bool m_namesLoaded = false;
    std::vector<StoredSpan> m_spans;
    bool m_spansLoaded = false;
};

namespace {
std::function<StoreResult(ObjectContext&)>& testSave()
{
    static std::function<StoreResult(ObjectContext&)> save;
    return save;
}
} // namespace

void Importer::setSaveForTesting(std::function<StoreResult(ObjectContext&)> save)
{
    testSave() = std::move(save);
}

Importer::Importer(QString path, ObjectContext& viewContext)
    : m_path(std::move(path))
    , m_viewContext(viewContext)
{
}

// A running import ends with its importer and keeps nothing.
Importer::~Importer() = default;

void Importer::addError(ImportError error)
{
    ++m_errorCount;
    if (m_errors.size() < ImportError::reportLimit)
        m_errors.push_back(std::move(error));
}

void Importer::addError(const std::function<ImportError()>& make)
{
    ++m_errorCount;
    if (m_errors.size() < ImportError::reportLimit)
        m_errors.push_back(make());
}

void Importer::setStoreSave(std::function<StoreResult()> save)
{
    m_storeSave = std::move(save);
}

StoreResult Importer::saveStore()
{
    return m_storeSave ? m_storeSave() : m_viewContext.save();
}

bool Importer::begin()
{
    m_tasks.clear();
    m_errors.clear();
    m_errorCount = 0;
    m_reader = std::make_unique<Reader>(*this);
    m_xml = std::make_unique<TasksXMLReader>(m_limits);
    m_running = true;
    const TasksXMLReader::Result opened = m_xml->open(m_path, *m_reader);
    if (opened.status == TasksXMLReader::Status::Reading)
        return true;
    finish(opened);
    return false;
}

void Importer::start()
{
    if (begin())
        scheduleSlice();
}

void Importer::parse()
{
    if (!begin())
        return;
    TasksXMLReader::Result result;
    do
        result = m_xml->readSome(std::numeric_limits<qint64>::max());
    while (result.status == TasksXMLReader::Status::Reading);
    finish(result);
}

void Importer::cancel()
{
    if (!m_running)
        return;
    // The import context goes with the reader: nothing of the file reaches the view context.
    stop();
    m_tasks.clear();
    if (m_delegate)
        m_delegate->importerDidCancel(*this);
}

double Importer::progress() const
{
    return m_xml ? m_xml->fraction() : 0.0;
}

void Importer::stop()
{
    m_running = false;
    m_xml.reset();
    m_reader.reset();
}

void Importer::scheduleSlice()
{
    // Held weakly: an importer that was cancelled or dropped in between reads no more.
    const std::weak_ptr<Importer> weak = weak_from_this();
    RunLoop::main().post([weak] {
        if (const auto self = weak.lock(); self && self->m_running)
            self->readSlice();
    });
}

void Importer::readSlice()
{
    const TasksXMLReader::Result result = m_xml->readSome(sliceBytes);
    if (result.status != TasksXMLReader::Status::Reading) {
        finish(result);
        return;
    }
    if (m_delegate)
        m_delegate->importerDidProgress(*this, m_xml->fraction());
    // The delegate may have cancelled the import.
    if (m_running)
        scheduleSlice();
}

void Importer::finish(const TasksXMLReader::Result& result)
{
    // The reader (and with it the import context) lives until the end of this call.
    const std::unique_ptr<Reader> reader = std::move(m_reader);
    const std::unique_ptr<TasksXMLReader> xml = std::move(m_xml);
    m_running = false;

    auto failWith = [this](const ImportError& error) {
        m_tasks.clear();
        if (m_delegate)
            m_delegate->importerDidFail(*this, error);
    };

    switch (result.status) {
    case TasksXMLReader::Status::CannotOpen:
        failWith(ImportError::badXML(m_path));
        return;
    case TasksXMLReader::Status::Stopped:
        failWith(reader->failure.value_or(ImportError::badXML(m_path)));
        return;
    case TasksXMLReader::Status::ParseError:
        failWith(ImportError::parseError(result.message));
        return;
    case TasksXMLReader::Status::Reading:
    case TasksXMLReader::Status::Finished:
        break;
    }
    if (m_tasks.empty()) {
        failWith(ImportError::badXML(m_path));
        return;
    }
    // The import reaches the file in a save of its own: what the view context held before is
    // saved first, so that a failed save of the import can take back the import alone.
    if (m_viewContext.hasChanges()) {
        const StoreResult before = saveStore();
        if (!before) {
            failWith(ImportError::storeFailed(before.message));
            return;
        }
    }
    const auto& saveForTesting = testSave();
    StoreResult saved = saveForTesting ? saveForTesting(*reader->context) : reader->context->save();
    if (saved)
        saved = saveStore();
    if (!saved) {
        // One transaction: the file has none of the import, and now the view context neither.
        if (m_viewContext.hasChanges())
            m_viewContext.rollback();
        failWith(ImportError::storeFailed(saved.message));
        return;
    }
    // From here on the tasks are those of the view context.
    for (auto& task : m_tasks) {
        task = std::dynamic_pointer_cast<TavrinTask>(
            m_viewContext.objectWithID(task->entity(), task->rowId()));
    }
    std::erase(m_tasks, nullptr);
    if (m_delegate)
        m_delegate->importerDidFinish(*this);
}
