/*
 * Queues JPEG textures as jobs whose bytes are read on the GL thread, decoded by workers and
 * uploaded back on the GL thread. A job passes from Add through Make to Upload, and its Taken and
 * Done flags, guarded by mutex_ while workers run, hand it from one thread to the other. Uploads
 * follow the order of adding, which lets a repeated picture copy from its already uploaded source.
 * MakeTexture is the entry for effects and falls back to an immediate load.
 */
#include "assets/TextureBatch.h"

#include <algorithm>
#include <cctype>

#include "assets/Loader.h"
#include "engine/GLBinding.h"

TTextureBatch* TextureBatch = nullptr;

namespace {

// Compares the reader rather than the extension, so ".jpg" and ".jpga" both qualify.
bool IsJpegName(const std::string& fileName) {
    const TPictureReader* reader = PictureReaderFor(fileName);
    return reader != nullptr && reader->LoadFile == &TTextureImage::LoadJpeg;
}

// The bytes a JPEG load reads: through the loader, which logs the load; none without a loader
// or when the reader fails.
std::vector<uint8_t> ReadPictureBytes(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    if (!Loader) return bytes;
    try {
        Loader->LoadStream(fileName, [&bytes](TStream& stream) { bytes = stream.ReadAll(); });
    } catch (...) {
        bytes.clear();
    }
    return bytes;
}

}  // namespace

TTextureBatch::TTextureBatch(unsigned workerCount) {
    for (unsigned i = 0; i < workerCount; ++i) workers_.emplace_back([this] { Work(); });
}

TTextureBatch::~TTextureBatch() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker between testing its wait condition and going to
        // sleep cannot miss the wake-up.
        stopping_ = true;
    }
    workAdded_.notify_all();
    // A worker in the middle of a decode finishes that job first; jobs not yet taken are
    // abandoned.
    for (std::thread& worker : workers_) worker.join();
}

void TTextureBatch::Add(TTextureImage& image, const std::string& fileName, const std::string& maskFileName) {
    auto job = std::make_unique<TJob>();
    job->Image = &image;
    job->FileName = fileName;
    job->MaskFileName = maskFileName;
    // The line break keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise give the
    // same key.
    job->Key = fileName + '\n' + maskFileName;
    job->Bytes = ReadPictureBytes(fileName);
    // A load one by one reads the mask only after a picture was decoded; without bytes there is
    // surely none, so the mask's line is left out as it would be.
    if (!maskFileName.empty() && !job->Bytes.empty()) {
        job->MaskBytes = ReadPictureBytes(maskFileName);
        job->Mask = std::make_unique<TTextureImage>();
    }
    job->Decoded = std::make_unique<TTextureImage>();
    // Only jobs without a Source are matched, so a third copy points at the first one and never at
    // another repeat.
    for (const auto& earlier : jobs_)
        if (!earlier->Source && earlier->Key == job->Key) {
            job->Source = earlier.get();
            job->Bytes.clear();
            job->MaskBytes.clear();
            job->Mask.reset();
            job->Decoded.reset();
            break;
        }
    GL.glGenTextures(1, &image.TextureId);
    {
        // Workers index jobs_ under this lock, and push_back may move its storage. The jobs
        // themselves sit on the heap, so pointers to them stay valid.
        std::lock_guard lock(mutex_);
        // A repeat has nothing to decode; it is done once its source is uploaded.
        job->Taken = job->Done = job->Source != nullptr;
        jobs_.push_back(std::move(job));
    }
    workAdded_.notify_one();
}

void TTextureBatch::Work() {
    for (;;) {
        TJob* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            // The condition also moves nextTake_ past jobs already taken, repeats among them. With
            // jobs 0 and 1 taken and 2 free it stops at 2.
            workAdded_.wait(lock, [this] {
                while (nextTake_ < jobs_.size() && jobs_[nextTake_]->Taken) ++nextTake_;
                return stopping_ || nextTake_ < jobs_.size();
            });
            if (stopping_) return;
            job = jobs_[nextTake_].get();
            job->Taken = true;
        }
        // Runs without the lock, so other workers can decode and the GL thread can add meanwhile.
        Make(*job);
        {
            std::lock_guard lock(mutex_);
            job->Done = true;
        }
        jobDone_.notify_all();
    }
}

// Without workers the GL thread decodes a job itself, just before its upload.
void TTextureBatch::DecodeHere(TJob& job) {
    // Repeats were marked taken in Add and have no Decoded picture, so they must not reach Make.
    if (job.Taken) return;
    job.Taken = true;
    Make(job);
    job.Done = true;
}

// The steps of a load one by one, from the bytes read already.
void TTextureBatch::Make(TJob& job) {
    TTextureImage& image = *job.Decoded;
    if (!image.LoadJpegFromMemory(job.Bytes.data(), job.Bytes.size())) {
        if (!job.Bytes.empty()) job.PictureRefusal = image.RefusedBecause;
        return;
    }
    if (job.Mask) {
        // A mask that decodes but differs in size leaves the alpha as it was and records no
        // refusal.
        if (job.Mask->LoadJpegFromMemory(job.MaskBytes.data(), job.MaskBytes.size()))
            image.TakeAlphaFrom(*job.Mask);
        else if (!job.MaskBytes.empty())
            job.MaskRefusal = job.Mask->RefusedBecause;
    }
    // The turns come after the mask, whose pixels are still in the unturned order, and before the
    // chain, whose levels must match the turned picture. An 8 x 4 picture gives levels of 4 x 2, 2
    // x 1 and 1 x 1.
    image.MirrorHorizontal();
    image.FlipVertical();
    job.Chain = std::make_shared<std::vector<TMipmapLevel>>(MakeMipmapChain(image.Image, image.Width, image.Height));
    job.Bytes = {};
    job.MaskBytes = {};
}

void TTextureBatch::Upload(TJob& job) {
    TTextureImage& image = *job.Image;
    if (Loader && !job.PictureRefusal.empty()) Loader->ReportUnusable(job.FileName, job.PictureRefusal);
    if (Loader && !job.MaskRefusal.empty()) Loader->ReportUnusable(job.MaskFileName, job.MaskRefusal);
    // The source stands earlier in the queue, so its upload has already filled its Image, or left
    // it null if decoding failed.
    if (job.Source) {
        const TTextureImage& source = *job.Source->Image;
        if (source.Image) {
            const size_t bytes = size_t(source.Width) * source.Height * 4;
            image.Width = source.Width;
            image.Height = source.Height;
            image.BitsPerPixel = source.BitsPerPixel;
            image.Pixels = std::make_unique_for_overwrite<uint8_t[]>(bytes);
            std::copy(source.Image, source.Image + bytes, image.Pixels.get());
            image.Image = image.Pixels.get();
        }
        job.Chain = job.Source->Chain;
    } else if (job.Decoded->Image) {
        TTextureImage& decoded = *job.Decoded;
        image.Width = decoded.Width;
        image.Height = decoded.Height;
        image.BitsPerPixel = decoded.BitsPerPixel;
        image.Pixels = std::move(decoded.Pixels);
        image.Image = image.Pixels.get();
        decoded.Image = nullptr;
    }
    job.Decoded.reset();
    job.Mask.reset();
    // UploadTexture keeps the name made in Add; GenTexture would delete it and make another, while
    // effects may already hold the first.
    if (image.Image) image.UploadTexture(job.Chain.get());
}

void TTextureBatch::UploadFinished() {
    while (nextUpload_ < jobs_.size()) {
        TJob& job = *jobs_[nextUpload_];
        if (workers_.empty()) DecodeHere(job);
        {
            std::lock_guard lock(mutex_);
            // Leaves nextUpload_ in place for the next call: with jobs 0 and 2 done but not 1,
            // only 0 goes up now.
            if (!job.Done) return;
        }
        Upload(job);
        ++nextUpload_;
    }
}

void TTextureBatch::Finish() {
    while (nextUpload_ < jobs_.size()) {
        TJob& job = *jobs_[nextUpload_];
        if (workers_.empty()) DecodeHere(job);
        {
            std::unique_lock lock(mutex_);
            jobDone_.wait(lock, [&job] { return job.Done; });
        }
        Upload(job);
        ++nextUpload_;
    }
    // The chains are uploaded; the repeats no longer need their sources' ones.
    for (auto& job : jobs_) job->Chain.reset();
}

std::unique_ptr<TTextureImage> MakeTexture(const std::string& fileName, const std::string& maskFileName) {
    if (TextureBatch && IsJpegName(fileName) && (maskFileName.empty() || IsJpegName(maskFileName))) {
        auto image = std::make_unique<TTextureImage>();
        // The batch keeps this object's address, which does not change when the unique_ptr is
        // returned.
        TextureBatch->Add(*image, fileName, maskFileName);
        return image;
    }
    auto image = std::make_unique<TTextureImage>(fileName);
    // The mask must be applied before the turns, because it is loaded unturned.
    if (!maskFileName.empty()) image->LoadAlphaMask(maskFileName);
    image->MirrorHorizontal();
    image->FlipVertical();
    image->GenTexture();
    return image;
}
